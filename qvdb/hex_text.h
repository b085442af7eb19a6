#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace qv::qvdb {

// The forms in which check and salvage reports show raw file bytes: words and
// bytes as 0x-prefixed upper-case hex (check words, seeds, checksums), and a
// record's data as two-digit hex pairs separated by blanks.
inline std::string hexWord(std::uint16_t word) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", word);
  return text;
}

inline std::string hexByte(std::uint8_t byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

inline std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
  std::string text;
  char byte[4];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(byte, sizeof byte, i == 0 ? "%02X" : " %02X", bytes[i]);
    text += byte;
  }
  return text;
}

}  // namespace qv::qvdb
