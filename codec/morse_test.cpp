/*
 * Tests the Morse table and the two conversions built on it. The table is compared with
 * dot-and-dash strings written out by hand, so the packed codes are checked against a readable
 * form. The conversions then run on short cases, on the whole alphabet there and back, and on
 * lengths that own no bytes, with Guarded buffers showing writes outside the destination.
 */
#include "codec/morse.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codec/test_bytes.h"

namespace qv {
namespace {

using test::fromHex;
using test::Guarded;
using test::textCopy;

// The elements a code byte spells: the count in the low 3 bits, the
// elements from bit 7 down, 1 a dash.
std::string elementsOf(std::uint8_t code) {
  std::string elements;
  const int count = code & 0x07;
  // For 0x42 the count is 2: shifting by 7 gives 0, a dot, and by 6 gives 1, a dash.
  for (int i = 0; i < count; ++i) elements += (code >> (7 - i)) & 1 ? '-' : '.';
  return elements;
}

TEST(Morse, EveryCodeSpellsItsInternationalMorse) {
  struct Case {
    char character;
    const char* elements;
  } cases[] = {
      {'A', ".-"},    {'B', "-..."},  {'C', "-.-."},  {'D', "-.."},
      {'E', "."},     {'F', "..-."},  {'G', "--."},   {'H', "...."},
      {'I', ".."},    {'J', ".---"},  {'K', "-.-"},   {'L', ".-.."},
      {'M', "--"},    {'N', "-."},    {'O', "---"},   {'P', ".--."},
      {'Q', "--.-"},  {'R', ".-."},   {'S', "..."},   {'T', "-"},
      {'U', "..-"},   {'V', "...-"},  {'W', ".--"},   {'X', "-..-"},
      {'Y', "-.--"},  {'Z', "--.."},  {'0', "-----"}, {'1', ".----"},
      {'2', "..---"}, {'3', "...--"}, {'4', "....-"}, {'5', "....."},
      {'6', "-...."}, {'7', "--..."}, {'8', "---.."}, {'9', "----."},
      {' ', ""},      {'/', "-..-."},
  };
  // Must stop the test on a mismatch, since the loop below indexes cases by table position.
  ASSERT_EQ(std::size(cases), static_cast<std::size_t>(morseEntryCount));
  std::set<std::uint8_t> codes;
  for (int i = 0; i < morseEntryCount; ++i) {
    const MorseEntry& entry = morseTable[i];
    SCOPED_TRACE(entry.character);
    EXPECT_EQ(entry.character, cases[i].character);  // the search order
    EXPECT_EQ(elementsOf(entry.code), cases[i].elements);
    const int count = entry.code & 0x07;
    // The bits between the last element and bit 3 are clear.
    const unsigned unused = 0xF8u & (0xF8u >> count);
    // The space has count 0 but code F0, so its upper bits are set and the rule cannot hold for
    // it.
    if (entry.character != ' ') {
      EXPECT_EQ(entry.code & unused, 0u);
    }
    EXPECT_NE(entry.code, 0);
    codes.insert(entry.code);
  }
  // A set drops duplicates, so equal sizes prove the codes distinct and the first match in a
  // search by code is the only one.
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(morseEntryCount));
  EXPECT_EQ(morseTable[36].code, 0xF0);  // the space
}

// An unknown character ends the conversion and is not skipped: in "E.T" the '.' stops it, and the
// T is never stored.
TEST(Morse, TextToMorse) {
  struct Case {
    const char* text;
    std::int16_t n;
    const char* codes;
  } cases[] = {
      {"SOS", 5, "03 E3 03 00 00"},
      {"sos", 5, "00 00 00 00 00"},  // upper case only
      {"A B", 3, "42 F0 84"},        // n codes and no terminator
      {"1/2", 4, "7D 95 3D 00"},
      {"E.T", 3, "01 00 00"},
      {"TTTT", 2, "81 81"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    Guarded codes(static_cast<std::size_t>(c.n));
    textToMorse(text.data(), codes.bytes(), c.n);
    EXPECT_EQ(codes.hex(), c.codes);
    EXPECT_TRUE(codes.guardsIntact());
  }
}

TEST(Morse, MorseToText) {
  struct Case {
    const char* codes;
    const char* text;  // the first n bytes are compared; n is the code count
  } cases[] = {
      {"03 E3 03 00 00", "SOS\0\0"},
      {"F0 42", " A"},
      {"42 00 42", "A\0\0"},  // a zero byte ends the text
      {"05 06 95", "5\0\0"},  // 06 is no code
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const auto codes = fromHex(c.codes);
    Guarded text(codes.size());
    morseToText(codes.data(), text.text(),
                static_cast<std::int16_t>(codes.size()));
    // Both strings take an explicit length, so the zeros after the text are compared too. F0 42
    // fills its buffer and leaves no terminator to rely on.
    EXPECT_EQ(std::string(text.text(), codes.size()),
              std::string(c.text, codes.size()));
    EXPECT_TRUE(text.guardsIntact());
  }
}

TEST(Morse, EveryCharacterRoundTrips) {
  std::string all;
  // The text comes from the table itself, so a new entry is covered without a change here.
  for (const MorseEntry& entry : morseTable) all += entry.character;
  const auto n = static_cast<std::int16_t>(all.size());
  Guarded codes(all.size());
  textToMorse(all.c_str(), codes.bytes(), n);
  Guarded text(all.size());
  morseToText(codes.bytes(), text.text(), n);
  EXPECT_EQ(std::string(text.text(), all.size()), all);
  EXPECT_TRUE(codes.guardsIntact());
  EXPECT_TRUE(text.guardsIntact());
}

TEST(Morse, NoLengthReadsOrWritesNothing) {
  // Null sources and a buffer without bytes of its own: a read would hit the null pointer, a write
  // the guards.
  Guarded empty(0);
  for (std::int16_t n : {0, -1, -32768}) {
    SCOPED_TRACE(n);
    textToMorse(nullptr, empty.bytes(), n);
    morseToText(nullptr, empty.text(), n);
    EXPECT_TRUE(empty.guardsIntact());
  }
}

}  // namespace
}  // namespace qv
