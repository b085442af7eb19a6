#include "db/records.h"

#include <cstring>

namespace qv {

void initSubscriber(Subscriber& subscriber) {
  std::memset(&subscriber, 0, sizeof subscriber);
}

constinit const Profile defaultProfile = [] {
  Profile profile{};
  initProfile(profile);
  return profile;
}();

}  // namespace qv
