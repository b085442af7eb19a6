#include "exchange/table_warnings.h"

#include <unordered_map>

#include "codec/subscriber_number.h"
#include "db/system_config.h"
#include "exchange/field_forms.h"

namespace qv::exchange {

std::vector<TableWarning> warningsOf(const DatabaseTables& tables) {
  std::vector<TableWarning> warnings;
  const SystemConfig& config = tables.config;
  if (configIsIntact(config) == 0)
    warnings.push_back({-1, -1, -1,
                        "the checksum does not seal the configuration block"});
  if (config.channelCount > channelSlots)
    warnings.push_back({-1, -1, -1,
                        "channelCount " + std::to_string(config.channelCount) +
                            " is above 16"});
  for (int i = 0; i < channelSlots; ++i)
    if (!toneTenthsOf(config.channelTones[i]))
      warnings.push_back({-1, -1, i,
                          "tone divisor " + std::to_string(config.channelTones[i]) +
                              " of channel " + std::to_string(i) +
                              " is no tone of the table"});

  for (int i = 0; i < tables.profileCount && i < maxProfiles; ++i) {
    const Profile& profile = tables.profiles[i];
    if (profile.type > 2)
      warnings.push_back({-1, i, -1,
                          "profile " + std::to_string(i + 1) + " has call type " +
                              std::to_string(profile.type) + ", above 2"});
    const int mode = (profile.options >> secureSpeechShift) & secureSpeechMask;
    if (mode > 4)
      warnings.push_back({-1, i, -1,
                          "profile " + std::to_string(i + 1) +
                              " has secure-speech mode " + std::to_string(mode) +
                              ", above 4"});
  }

  std::unordered_map<std::int32_t, int> firstOf;
  for (int i = 0; i < tables.subscriberCount && i < maxSubscribers; ++i) {
    const Subscriber& s = tables.subscribers[i];
    const std::string who = "subscriber " + std::to_string(i + 1);
    if (s.number < minSubscriberNumber || s.number > maxSubscriberNumber)
      warnings.push_back({i, -1, -1,
                          who + " has the number " + std::to_string(s.number) +
                              ", outside 1 to 111110"});
    if (s.profile >= tables.profileCount)
      warnings.push_back({i, -1, -1,
                          who + " uses profile " + std::to_string(s.profile + 1) +
                              ", which is not in the table of " +
                              std::to_string(tables.profileCount)});
    const auto [first, inserted] = firstOf.emplace(s.number, i);
    if (!inserted)
      warnings.push_back({i, -1, -1,
                          who + " has the same number as subscriber " +
                              std::to_string(first->second + 1)});
    if (i > 0 && s.number < tables.subscribers[i - 1].number)
      warnings.push_back({i, -1, -1,
                          who + " is out of order: its number is below that of"
                              " the subscriber before it"});
  }
  return warnings;
}

}  // namespace qv::exchange
