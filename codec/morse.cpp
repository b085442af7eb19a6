/*
 * Converts between characters and one-byte Morse codes through a single table that both directions
 * search from the start. Each conversion clears its destination first and stops at the first item
 * the table lacks, so the untouched rest reads as zeros.
 */
#include "codec/morse.h"

#include <cstring>

namespace qv {

// 'A' is 0x42, binary 01000010: the low three bits give two elements, and bits 7 and 6 are 0 and
// 1, dot then dash.
const MorseEntry morseTable[morseEntryCount] = {
    {'A', 0x42}, {'B', 0x84}, {'C', 0xA4}, {'D', 0x83}, {'E', 0x01},
    {'F', 0x24}, {'G', 0xC3}, {'H', 0x04}, {'I', 0x02}, {'J', 0x74},
    {'K', 0xA3}, {'L', 0x44}, {'M', 0xC2}, {'N', 0x82}, {'O', 0xE3},
    {'P', 0x64}, {'Q', 0xD4}, {'R', 0x43}, {'S', 0x03}, {'T', 0x81},
    {'U', 0x23}, {'V', 0x14}, {'W', 0x63}, {'X', 0x94}, {'Y', 0xB4},
    {'Z', 0xC4}, {'0', 0xFD}, {'1', 0x7D}, {'2', 0x3D}, {'3', 0x1D},
    {'4', 0x0D}, {'5', 0x05}, {'6', 0x85}, {'7', 0xC5}, {'8', 0xE5},
    {'9', 0xF5}, {' ', 0xF0}, {'/', 0x95},
};

namespace {

const MorseEntry* findCharacter(char character) {
  for (const MorseEntry& entry : morseTable) {
    if (entry.character == character) return &entry;
  }
  return nullptr;
}

const MorseEntry* findCode(std::uint8_t code) {
  for (const MorseEntry& entry : morseTable) {
    // No entry has code 00, so a zero byte finds nothing and ends morseToText.
    if (entry.code == code) return &entry;
  }
  return nullptr;
}

}  // namespace

void textToMorse(const char* text, std::uint8_t* codes, std::int16_t n) {
  if (n <= 0) return;  // a negative n owns no bytes, like 0
  std::memset(codes, 0, static_cast<std::size_t>(n));
  for (std::int16_t i = 0; i < n; ++i) {
    const MorseEntry* entry = findCharacter(text[i]);
    if (entry == nullptr) break;
    codes[i] = entry->code;
  }
}

void morseToText(const std::uint8_t* codes, char* text, std::int16_t n) {
  if (n <= 0) return;
  std::memset(text, 0, static_cast<std::size_t>(n));
  for (std::int16_t i = 0; i < n; ++i) {
    const MorseEntry* entry = findCode(codes[i]);
    if (entry == nullptr) break;
    text[i] = entry->character;
  }
}

}  // namespace qv
