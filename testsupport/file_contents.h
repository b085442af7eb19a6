#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace qv::testing {

// The whole of a file as bytes; empty when it cannot be read.
inline std::vector<std::uint8_t> readFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The same bytes as a string, for listings and messages: nothing of the line
// ends is translated.
inline std::string readFileText(const std::string& path) {
  const std::vector<std::uint8_t> bytes = readFileBytes(path);
  return {bytes.begin(), bytes.end()};
}

// Replaces the file's contents; false when they could not all be written.
inline bool writeFileText(const std::string& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  return static_cast<bool>(out.flush());
}

inline bool writeFileBytes(const std::string& path,
                           const std::vector<std::uint8_t>& bytes) {
  return writeFileText(
      path, std::string_view(reinterpret_cast<const char*>(bytes.data()),
                             bytes.size()));
}

}  // namespace qv::testing
