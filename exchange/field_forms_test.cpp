#include "exchange/field_forms.h"

#include <gtest/gtest.h>

#include <cstring>

namespace qv::exchange {
namespace {

TEST(FixedText, ReadableOnlyWhenTheFieldComesBack) {
  struct Case {
    const char bytes[8];
    const char* text;  // nullptr: no readable form
  } cases[] = {
      {"NONAME", "NONAME"},
      {{'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}, "ABCDEFGH"},  // no terminator
      {{}, ""},
      {{'A', 0, 'B'}, nullptr},             // a byte after the end
      {{'A', '\x7F'}, nullptr},             // not printable
      {{'S', static_cast<char>(0xC9)}, nullptr},  // not ASCII
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(raw)");
    const auto text = fixedText(c.bytes, sizeof c.bytes);
    ASSERT_EQ(text.has_value(), c.text != nullptr);
    if (!text) continue;
    EXPECT_EQ(*text, c.text);
    char back[8];
    std::memset(back, 'x', sizeof back);
    storeFixedText(*text, back, sizeof back);
    EXPECT_EQ(std::memcmp(back, c.bytes, sizeof back), 0);
  }
}

TEST(FixedText, FirstCharacterTheFieldCannotHold) {
  EXPECT_EQ(unfitCharacter("SITE", 8), std::nullopt);
  EXPECT_EQ(unfitCharacter("ABCDEFGH", 8), std::nullopt);
  EXPECT_EQ(unfitCharacter("ABCDEFGHI", 8), 8u);
  EXPECT_EQ(unfitCharacter("Caf\xC3\xA9", 20), 3u);
  EXPECT_EQ(unfitCharacter("a\tb", 20), 1u);
}

TEST(PrefixText, ReadableOnlyWhenTheEntryComesBack) {
  struct Case {
    std::uint8_t bytes[8];
    const char* text;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, ""},
      {{0x12, 0xA3, 0x4F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, "12?34"},
      {{0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}, "1122334455667788"},
      {{0x12, 0xB3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},  // end nibble B
      {{0x1F, 0x23, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, nullptr},  // digits after the end
      {{0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}, "0000000000000000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(raw)");
    const auto text = prefixText(c.bytes);
    ASSERT_EQ(text.has_value(), c.text != nullptr);
    if (text) {
      EXPECT_EQ(*text, c.text);
    }
  }
  EXPECT_TRUE(isPrefixText("0049?"));
  EXPECT_FALSE(isPrefixText("12 3"));
  EXPECT_FALSE(isPrefixText("11223344556677889"));
}

TEST(DialText, ReadableOnlyWhenTheCodesComeBack) {
  const std::uint8_t plain[11] = {0x77, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                  0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(dialText(plain), "w");
  const std::uint8_t gap[11] = {0x01, 0xFF, 0x02, 0xFF, 0xFF, 0xFF,
                                0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(dialText(gap), std::nullopt);
  EXPECT_EQ(unfitDialCharacter("12*#,w@[]"), std::nullopt);
  EXPECT_EQ(unfitDialCharacter("9a"), 1u);
  EXPECT_EQ(unfitDialCharacter("000000000000"), 11u);
}

TEST(SubscriberNumberText, OneToFiveDigitsBothWays) {
  EXPECT_EQ(subscriberNumberText(1), "0");
  EXPECT_EQ(subscriberNumberText(111110), "99999");
  EXPECT_EQ(subscriberNumberText(0), std::nullopt);
  EXPECT_EQ(subscriberNumberText(111111), std::nullopt);
  EXPECT_EQ(subscriberNumberOf("007"), 118);
  EXPECT_EQ(subscriberNumberOf("4711"), 5822);
  for (const char* bad : {"", "123456", "12a", "-1", " 1"})
    EXPECT_EQ(subscriberNumberOf(bad), std::nullopt) << bad;
}

TEST(ToneTenths, OnlyDivisorsThatSelectATone) {
  EXPECT_EQ(toneTenthsOf(16260), 1230);
  EXPECT_EQ(toneTenthsOf(20000), 1000);
  EXPECT_EQ(toneTenthsOf(19981), 1000);
  EXPECT_EQ(toneTenthsOf(19980), std::nullopt);
  EXPECT_EQ(toneTenthsOf(0), std::nullopt);
  EXPECT_EQ(toneTenthsOf(1), std::nullopt);
}

TEST(IsoTime, EveryThirtyTwoBitSecondComesBack) {
  struct Case {
    std::int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "1970-01-01T00:00:00Z"},
      {-1, "1969-12-31T23:59:59Z"},
      {951782400, "2000-02-29T00:00:00Z"},
      {INT32_MAX, "2038-01-19T03:14:07Z"},
      {INT32_MIN, "1901-12-13T20:45:52Z"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isoTimeOf(c.seconds), c.text);
    EXPECT_EQ(secondsOfIsoTime(c.text), c.seconds) << c.text;
  }
  for (const char* bad : {"2038-01-19T03:14:08Z", "1901-12-13T20:45:51Z",
                          "2001-02-29T00:00:00Z", "2000-01-01T24:00:00Z",
                          "2000-01-01 00:00:00Z", "2000-01-01T00:00:00",
                          "2000-01-01T00:00:00+00:00"})
    EXPECT_EQ(secondsOfIsoTime(bad), std::nullopt) << bad;
}

TEST(DigitCell, TheExportsFormSurvivesAndBareNumbersShowAsSuch) {
  EXPECT_EQ(digitCell("0042"), "'0042");
  EXPECT_EQ(digitCell(""), "");
  const struct {
    const char* cell;
    const char* digits;
    DigitCellForm form;
  } cases[] = {
      {"'0042", "0042", DigitCellForm::text},
      {"'42", "42", DigitCellForm::text},
      {"'", "", DigitCellForm::text},
      {"=\"0042\"", "0042", DigitCellForm::text},
      {"0042", "0042", DigitCellForm::text},  // a spreadsheet would have dropped the zero
      {"9?", "9?", DigitCellForm::text},
      {"42", "42", DigitCellForm::bareNumber},
      {"0", "0", DigitCellForm::bareNumber},  // 00 and 000 become 0 too
      {"1E+016", "1E+016", DigitCellForm::rounded},
      {"1.23457E+15", "1.23457E+15", DigitCellForm::rounded},
      {"1,5e15", "1,5e15", DigitCellForm::rounded},
      {"E+16", "E+16", DigitCellForm::text},
      {"12e", "12e", DigitCellForm::text},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cell);
    const DigitCell cell = digitsOfCell(c.cell);
    EXPECT_EQ(cell.digits, c.digits);
    EXPECT_EQ(cell.form, c.form);
  }
}

}  // namespace
}  // namespace qv::exchange
