#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace qv {

// Raw bytes as people and scripts read them, always upper-case hex:
//   hexByte 0x0A, hexWord 0x0A1B (check words, seeds, checksums),
//   hexPairs "0A 1B FF" (a record's data, a test's expected bytes),
//   hexRun "0A1BFF" (a field written as one hex string in an export),
//   hexEscape \x0A (a byte that may not appear as it is in a message).
std::string hexByte(std::uint8_t byte);
std::string hexWord(std::uint16_t word);
std::string hexPairs(std::span<const std::uint8_t> bytes);
std::string hexRun(std::span<const std::uint8_t> bytes);
std::string hexEscape(std::uint8_t byte);

}  // namespace qv
