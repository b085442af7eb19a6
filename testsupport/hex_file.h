#pragma once

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace qv::testing {

// Reads a golden image kept as text: hex digits, two a byte; lines that
// begin with '#' are comments saying how the image was made and checked.
inline std::vector<std::uint8_t> readHexFile(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::uint8_t> bytes;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    for (std::size_t i = 0; i + 1 < line.size(); i += 2)
      bytes.push_back(static_cast<std::uint8_t>(
          std::stoi(line.substr(i, 2), nullptr, 16)));
  }
  return bytes;
}

}  // namespace qv::testing
