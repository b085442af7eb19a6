#include "host/temporary_name.h"

#include <chrono>

namespace qv {

namespace {
constexpr char nameLetters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
}  // namespace

TemporaryNames::TemporaryNames(unsigned processId)
    : random_(static_cast<std::uint_fast32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count() ^
          processId)) {}

std::string TemporaryNames::next(const std::string& targetPath) {
  std::uniform_int_distribution<std::size_t> pick(0, sizeof nameLetters - 2);
  std::string candidate = targetPath + '.';
  for (int i = 0; i < 6; ++i) candidate += nameLetters[pick(random_)];
  return candidate;
}

}  // namespace qv
