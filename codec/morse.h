#pragma once

#include <cstdint>

namespace qv {

// One Morse code byte a character: the element count (1..5) in the low 3
// bits and the elements from bit 7 downwards, bit 7 the first, 1 a dash and
// 0 a dot; the bits between the last element and bit 3 are 0. The space has
// no element and the code F0. No code is 00, so zero bytes end a stored
// Morse text. Only upper-case letters, the digits, space and '/' are known.
struct MorseEntry {
  char character;
  std::uint8_t code;
};

inline constexpr int morseEntryCount = 38;  // A..Z, 0..9, space, slash
extern const MorseEntry morseTable[morseEntryCount];

// Both conversions own exactly n destination bytes: they zero-fill them,
// then convert items from the start up to n or up to the first one that is
// not in the table, whose place and every later one stay 0. n converted
// items leave no terminator. A negative n, like 0, reads and writes nothing.
void textToMorse(const char* text, std::uint8_t* codes, std::int16_t n);
void morseToText(const std::uint8_t* codes, char* text, std::int16_t n);

}  // namespace qv
