#include "codec/tone_table.h"

#include <gtest/gtest.h>

#include <string>

namespace qv {
namespace {

TEST(ToneTable, FormatsDisplayNumberAndFrequency) {
  struct Case {
    std::int16_t index;
    const char* text;
  } cases[] = {
      {0, "00 (100.0 Hz)"}, {3, "03 (123.0 Hz)"}, {6, "06 (151.4 Hz)"},
      {7, "10 (67.0 Hz)"},  {44, "47 (250.3 Hz)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    char text[14];
    const int length = formatTone(c.index, text);
    EXPECT_STREQ(text, c.text);
    EXPECT_EQ(length, static_cast<int>(std::string(c.text).size()));
  }
}

TEST(ToneTable, DivisorsOfKnownIndexes) {
  EXPECT_EQ(toneDivisor(3), 16260);
  EXPECT_EQ(toneDivisor(7), 29850);
  EXPECT_EQ(toneDivisor(44), 7990);
}

// A divisor selects the entry its quotient equals; only the table's own
// divisors count as written by these tools.
TEST(ToneTable, IndexOfDivisor) {
  constexpr std::optional<std::int16_t> none;
  struct Case {
    std::uint16_t divisor;
    std::optional<std::int16_t> selected;
    bool tableDivisor;
  } cases[] = {
      {16260, 3, true},     {19981, 0, false},    {20000, 0, true},
      {29850, 7, true},     {7990, 44, true},     {19980, none, false},
      {7987, none, false},  {65535, none, false}, {1, none, false},
      {0, none, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.divisor);
    EXPECT_EQ(toneIndexSelectedBy(c.divisor), c.selected);
    EXPECT_EQ(toneIndexOf(c.divisor), c.selected.value_or(defaultToneIndex));
    EXPECT_EQ(isTableDivisor(c.divisor), c.tableDivisor);
  }
}

TEST(ToneTable, EveryDivisorMapsBackToTheSameFrequency) {
  for (std::int16_t index = 0; index < toneCount; ++index) {
    SCOPED_TRACE(index);
    const std::int16_t back = toneIndexOf(toneDivisor(index));
    EXPECT_EQ(toneTable[back], toneTable[index]);
    // Repeated tones resolve to the earlier of the two entries.
    EXPECT_LE(back, index);
  }
  EXPECT_EQ(toneIndexOf(toneDivisor(24)), 3);
}

TEST(ToneTable, IndexesOutsideTheTableUseTheDefaultTone) {
  char text[14];
  for (std::int16_t index : {-1, 45, 32767}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(toneDivisor(index), 16260);
    formatTone(index, text);
    EXPECT_STREQ(text, "03 (123.0 Hz)");
  }
}

}  // namespace
}  // namespace qv
