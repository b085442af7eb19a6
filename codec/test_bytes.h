#pragma once

// Test helpers of the codec tests: byte strings written as hex, sources in
// exact-size heap blocks, destinations between guard bands.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/hex_text.h"

namespace qv::test {

// "12 A3 4F" as bytes, in a heap block of exactly that size, so that the
// sanitizer build reports a conversion reading past its source.
inline std::vector<std::uint8_t> fromHex(const char* hex) {
  std::vector<std::uint8_t> bytes;
  unsigned value = 0;
  int offset = 0;
  while (std::sscanf(hex, " %2x%n", &value, &offset) == 1) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    hex += offset;
  }
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// A zero-terminated text in a heap block of exactly its size.
inline std::vector<char> textCopy(const char* text) {
  return std::vector<char>(text, text + std::strlen(text) + 1);
}

// A destination of a given size between two guard bands. The destination is
// pre-filled with junk so that a test sees every byte a conversion must
// write; the guards prove that it writes nothing more.
class Guarded {
 public:
  static constexpr std::size_t guardSize = 16;
  static constexpr std::uint8_t guardJunk = 0xA5;
  static constexpr std::uint8_t junk = 0x6B;  // no digit, symbol or fill

  explicit Guarded(std::size_t size, std::uint8_t fill = junk)
      : size_(size), bytes_(size + 2 * guardSize, guardJunk) {
    std::memset(bytes(), fill, size);
  }
  // A destination holding the given bytes, "50 00 00".
  static Guarded holding(const char* hex) {
    const std::vector<std::uint8_t> initial = fromHex(hex);
    Guarded buffer(initial.size());
    std::memcpy(buffer.bytes(), initial.data(), initial.size());
    return buffer;
  }

  std::uint8_t* bytes() { return bytes_.data() + guardSize; }
  char* text() { return reinterpret_cast<char*>(bytes()); }
  std::string hex() { return hexPairs({bytes(), size_}); }

  ::testing::AssertionResult guardsIntact() const {
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const bool inGuard = i < guardSize || i >= guardSize + size_;
      if (inGuard && bytes_[i] != guardJunk) {
        const long offset =
            static_cast<long>(i) - static_cast<long>(guardSize);
        return ::testing::AssertionFailure()
               << "byte " << offset << " outside the " << size_
               << "-byte destination was written";
      }
    }
    return ::testing::AssertionSuccess();
  }

 private:
  std::size_t size_;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace qv::test
