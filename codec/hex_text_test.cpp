#include "codec/hex_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

namespace qv {
namespace {

// Every byte value against the C library's upper-case hex: a swapped nibble
// or a lower-case digit shows in one of them.
TEST(HexText, EveryByteInEveryForm) {
  for (unsigned value = 0; value <= 255; ++value) {
    SCOPED_TRACE(value);
    const auto byte = static_cast<std::uint8_t>(value);
    char pair[3];
    std::snprintf(pair, sizeof pair, "%02X", value);
    EXPECT_EQ(hexByte(byte), std::string("0x") + pair);
    EXPECT_EQ(hexEscape(byte), std::string("\\x") + pair);
    EXPECT_EQ(hexPairs({&byte, 1}), pair);
    EXPECT_EQ(hexRun({&byte, 1}), pair);
  }
}

TEST(HexText, WordsHighByteFirstAndRunsInOrder) {
  struct Case {
    std::uint16_t word;
    const char* text;
  } words[] = {{0, "0x0000"}, {0x00FF, "0x00FF"}, {0xA50F, "0xA50F"}, {0xFFFF, "0xFFFF"}};
  for (const Case& c : words) EXPECT_EQ(hexWord(c.word), c.text) << c.text;

  const std::vector<std::uint8_t> bytes = {0x00, 0x0A, 0xB1, 0xFF};
  EXPECT_EQ(hexPairs(bytes), "00 0A B1 FF");
  EXPECT_EQ(hexRun(bytes), "000AB1FF");
  EXPECT_EQ(hexPairs({}), "");
  EXPECT_EQ(hexRun({}), "");
}

}  // namespace
}  // namespace qv
