#include "codec/dial_symbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "codec/digit_string.h"
#include "codec/test_bytes.h"

namespace qv {
namespace {

using test::fromHex;
using test::Guarded;
using test::textCopy;

TEST(DialSymbols, TableHoldsTheDigitCodesAndFiveCharacterCodes) {
  std::set<std::uint8_t> codes;
  std::set<char> characters;
  for (int i = 0; i < dialSymbolCount; ++i) {
    SCOPED_TRACE(i);
    const DialSymbol& symbol = dialSymbols[i];
    codes.insert(symbol.code);
    characters.insert(symbol.character);
    if (i < digitSymbolCount) {
      EXPECT_EQ(symbol.code, i);
      EXPECT_EQ(symbol.character, digitSymbols[i]);
    } else {
      EXPECT_EQ(symbol.code, static_cast<std::uint8_t>(symbol.character));
    }
  }
  EXPECT_EQ(codes.size(), static_cast<std::size_t>(dialSymbolCount));
  EXPECT_EQ(characters.size(), static_cast<std::size_t>(dialSymbolCount));
  EXPECT_EQ(codes.count(dialCodeFill), 0u);
  EXPECT_EQ(std::string(",w@[]"),
            std::string({dialSymbols[16].character, dialSymbols[17].character,
                         dialSymbols[18].character, dialSymbols[19].character,
                         dialSymbols[20].character}));
}

TEST(DialSymbols, TextToDialCodes) {
  struct Case {
    const char* text;
    std::int16_t n;
    const char* codes;
  } cases[] = {
      {"w", 11, "77 FF FF FF FF FF FF FF FF FF FF"},
      {"12*#,w", 11, "01 02 0E 0F 2C 77 FF FF FF FF FF"},
      {"9a", 4, "09 FF FF FF"},  // lower-case a is no symbol
      {"W", 2, "FF FF"},
      {"@[]", 3, "40 5B 5D"},          // n codes and no terminator
      {"0123", 2, "00 01"},
      {"ABCD", 5, "0A 0B 0C 0D FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    Guarded codes(static_cast<std::size_t>(c.n));
    textToDialCodes(text.data(), codes.bytes(), c.n);
    EXPECT_EQ(codes.hex(), c.codes);
    EXPECT_TRUE(codes.guardsIntact());
  }
}

TEST(DialSymbols, DialCodesToText) {
  struct Case {
    const char* codes;
    const char* text;  // the first n bytes are compared; n is the code count
  } cases[] = {
      {"77 FF FF FF", "w\0\0\0"},
      {"00 00 FF", "00\0"},
      {"01 02 03 04 05 06 07 08 09 0A 0E", "123456789A*"},  // no terminator
      {"0A 10 01", "A\0\0"},
      {"2C 40 5B 5D 0F", ",@[]#"},
      {"57 01", "\0\0"},  // 'W' is not the code of w
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const auto codes = fromHex(c.codes);
    const auto n = static_cast<std::int16_t>(codes.size());
    Guarded text(codes.size());
    dialCodesToText(codes.data(), text.text(), n);
    EXPECT_EQ(std::string(text.text(), codes.size()),
              std::string(c.text, codes.size()));
    EXPECT_TRUE(text.guardsIntact());
  }
}

TEST(DialSymbols, EverySymbolRoundTrips) {
  std::string all;
  for (const DialSymbol& symbol : dialSymbols) all += symbol.character;
  const auto n = static_cast<std::int16_t>(all.size());
  Guarded codes(all.size());
  textToDialCodes(all.c_str(), codes.bytes(), n);
  Guarded text(all.size());
  dialCodesToText(codes.bytes(), text.text(), n);
  EXPECT_EQ(std::string(text.text(), all.size()), all);
  for (int i = 0; i < dialSymbolCount; ++i) {
    EXPECT_EQ(codes.bytes()[i], dialSymbols[i].code) << i;
  }
  EXPECT_TRUE(codes.guardsIntact());
  EXPECT_TRUE(text.guardsIntact());
}

TEST(DialSymbols, NoLengthReadsOrWritesNothing) {
  Guarded empty(0);
  for (std::int16_t n : {0, -1, -32768}) {
    SCOPED_TRACE(n);
    textToDialCodes(nullptr, empty.bytes(), n);
    dialCodesToText(nullptr, empty.text(), n);
    EXPECT_TRUE(empty.guardsIntact());
  }
}

}  // namespace
}  // namespace qv
