#include "host/temporary_name.h"

#include <chrono>

namespace qv {

namespace {

constexpr char nameLetters[] =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
constexpr std::size_t suffixLength = 7;  // the dot and six letters or digits

bool isSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

bool isContinuationByte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

}  // namespace

TemporaryNames::TemporaryNames(unsigned processId)
    : random_(static_cast<std::uint_fast32_t>(
          std::chrono::steady_clock::now().time_since_epoch().count() ^
          processId)) {}

std::string TemporaryNames::next(const std::string& targetPath,
                                 std::size_t nameLimit) {
  if (nameLimit < suffixLength) return {};
  std::size_t nameStart = targetPath.size();
  while (nameStart > 0 && !isSeparator(targetPath[nameStart - 1])) --nameStart;
  std::size_t end = targetPath.size();
  if (end - nameStart > nameLimit - suffixLength) {
    end = nameStart + (nameLimit - suffixLength);
    // A character of UTF-8 is kept whole or left out: a name cut inside
    // one is no valid name where the file system wants UTF-8.
    while (end > nameStart && isContinuationByte(targetPath[end])) --end;
  }
  std::uniform_int_distribution<std::size_t> pick(0, sizeof nameLetters - 2);
  std::string candidate = targetPath.substr(0, end) + '.';
  for (std::size_t i = 1; i < suffixLength; ++i)
    candidate += nameLetters[pick(random_)];
  return candidate;
}

}  // namespace qv
