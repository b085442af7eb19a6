#include "codec/subscriber_number.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "codec/digit_string.h"
#include "codec/test_bytes.h"

namespace qv {
namespace {

using test::Guarded;
using test::textCopy;

TEST(SubscriberNumber, ParsesLeadingDigits) {
  struct Case {
    const char* text;
    std::int32_t number;
  } cases[] = {
      {"0", 1},          {"9", 10},        {"00", 11},         {"99", 110},
      {"000", 111},      {"9999", 11110},  {"00000", 11111},   {"99999", 111110},
      {"4711", 5822},    {"12345", 23456}, {"", 0},            {"a1", 0},
      {" 1", 0},         {"-1", 0},        {"12a", 23},        {"123456", 23456},
      {"007", 118},      {"7/", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    std::int32_t number = -7;
    parseSubscriberNumber(number, text.data());
    EXPECT_EQ(number, c.number);
  }
}

TEST(SubscriberNumber, FormatsDigitTextAndNumbersOutsideTheRange) {
  struct Case {
    std::int32_t number;
    const char* text;
  } cases[] = {
      {1, "0"},          {10, "9"},          {11, "00"},
      {110, "99"},       {111, "000"},       {11111, "00000"},
      {111110, "99999"}, {5822, "4711"},     {0, "-1"},
      {-5, "-6"},        {111111, "100000"}, {INT32_MAX, "2147472536"},
      {INT32_MIN, "-2147483649"},  // all 12 bytes of the buffer
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Guarded text(subscriberNumberTextSize);
    formatSubscriberNumber(c.number, text.text());
    EXPECT_STREQ(text.text(), c.text);
    EXPECT_TRUE(text.guardsIntact());
  }
}

TEST(SubscriberNumber, FormattingStaysInsideItsBufferForAnyNumber) {
  // Every decade boundary of both signs, and the row boundaries around them.
  std::vector<std::int32_t> numbers = {INT32_MIN, INT32_MIN + 1, INT32_MAX,
                                       INT32_MAX - 1};
  for (std::int64_t power = 1; power <= INT32_MAX; power *= 10) {
    for (std::int64_t delta : {-2, -1, 0, 1, 2}) {
      numbers.push_back(static_cast<std::int32_t>(power + delta));
      numbers.push_back(static_cast<std::int32_t>(-power + delta));
    }
  }
  for (std::int32_t number : numbers) {
    SCOPED_TRACE(number);
    Guarded text(subscriberNumberTextSize);
    formatSubscriberNumber(number, text.text());
    EXPECT_TRUE(text.guardsIntact());
    EXPECT_LT(std::strlen(text.text()),
              static_cast<std::size_t>(subscriberNumberTextSize));
  }
}

// Every text of one to five digits, in the order of length first and value
// second, must parse to the next number: this proves the numbers distinct
// and the codec a bijection onto 1..111110.
TEST(SubscriberNumber, EveryDigitTextRoundTripsThroughItsNumber) {
  std::int32_t expected = minSubscriberNumber;
  char digits[12];
  for (int length = 1, count = 10; length <= 5; ++length, count *= 10) {
    for (int value = 0; value < count; ++value, ++expected) {
      std::snprintf(digits, sizeof digits, "%0*d", length, value);
      std::int32_t number = 0;
      parseSubscriberNumber(number, digits);
      ASSERT_EQ(number, expected) << digits;
      char text[subscriberNumberTextSize];
      formatSubscriberNumber(number, text);
      ASSERT_STREQ(text, digits);
      ASSERT_EQ(subscriberNumberString(number), digits);
    }
  }
  EXPECT_EQ(expected, maxSubscriberNumber + 1);
}

// The packed number is the digit text in the five-digit field: packing must
// give the bytes of textToDigitField, and unpacking must give the number
// back, for every valid number.
TEST(SubscriberNumber, EveryValidNumberPacksAsItsDigitField) {
  for (std::int32_t number = minSubscriberNumber;
       number <= maxSubscriberNumber; ++number) {
    char text[subscriberNumberTextSize];
    formatSubscriberNumber(number, text);
    std::uint8_t field[3] = {0xC6, 0x6B, 0x6B};
    textToDigitField(text, field);

    Guarded packed = Guarded::holding("C6 6B 6B");
    packSubscriberNumber(number, packed.bytes());
    ASSERT_EQ(packed.hex(), hexPairs(field)) << number;
    ASSERT_TRUE(packed.guardsIntact()) << number;

    std::int32_t back = -7;
    unpackSubscriberNumber(back, packed.bytes());
    ASSERT_EQ(back, number);
  }
}

TEST(SubscriberNumber, PacksDigitsAndKeepsTheOtherValue) {
  struct Case {
    std::int32_t number;
    const char* before;
    const char* after;
  } cases[] = {
      {5822, "A6 6B 6B", "A4 71 1F"},    // 4711
      {1, "A6 6B 6B", "A0 FF FF"},       // 0
      {11111, "A6 6B 6B", "A0 00 00"},   // 00000
      {111110, "06 00 00", "09 99 99"},  // 99999
      {110, "F0 00 00", "F9 9F FF"},     // 99
      {1111, "5F FF FF", "50 00 0F"},    // 0000
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    Guarded packed = Guarded::holding(c.before);
    packSubscriberNumber(c.number, packed.bytes());
    EXPECT_EQ(packed.hex(), c.after);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// A number outside 1..111110 has no five-digit form; it is stored as the
// empty field, never as digits that would unpack to another number.
TEST(SubscriberNumber, PacksNumbersOutsideTheRangeAsTheEmptyField) {
  for (std::int32_t number : {0, -1, -11111, INT32_MIN, 111111, 211110,
                              INT32_MAX}) {
    for (std::uint8_t high = 0; high < 16; ++high) {
      SCOPED_TRACE(::testing::Message() << number << " high " << int{high});
      Guarded packed(3);
      packed.bytes()[0] = static_cast<std::uint8_t>(high << 4 | 0x3);
      packSubscriberNumber(number, packed.bytes());
      EXPECT_EQ(packed.bytes()[0], high << 4 | 0xF);
      EXPECT_EQ(packed.bytes()[1], 0xFF);
      EXPECT_EQ(packed.bytes()[2], 0xFF);
      EXPECT_TRUE(packed.guardsIntact());
      std::int32_t back = -7;
      unpackSubscriberNumber(back, packed.bytes());
      EXPECT_EQ(back, 0);
    }
  }
}

TEST(SubscriberNumber, UnpacksUpToTheFirstEmptyPosition) {
  struct Case {
    const char* bytes;
    std::int32_t number;
  } cases[] = {
      {"04 71 1F", 5822},    {"F4 71 1F", 5822},  // the high half is ignored
      {"04 7A 11", 58},      {"0A 00 00", 0},     // digit 1 of 10 or more
      {"0F 12 34", 0},       {"0B FF FF", 0},     {"00 00 00", 11111},
      {"09 99 9C", 11110},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    const auto bytes = test::fromHex(c.bytes);
    std::int32_t number = -7;
    unpackSubscriberNumber(number, bytes.data());
    EXPECT_EQ(number, c.number);
  }
}

// The text must be that of snprintf's "%0*lld" with the length row's digits
// as the width and the number minus the row's offset: every number from
// -300000 to 300000, which covers all rows and both signs, and a stride
// through the whole 32-bit range with its ends.
TEST(SubscriberNumber, TextIsThePrintfFormOfTheRemainder) {
  const auto expectedText = [](std::int32_t number) {
    const int digits = number > 11110 ? 5
                       : number > 1110 ? 4
                       : number > 110  ? 3
                       : number > 10   ? 2
                                       : 1;
    const long long offset = digits == 5   ? 11111
                             : digits == 4 ? 1111
                             : digits == 3 ? 111
                             : digits == 2 ? 11
                                           : 1;
    char text[32];
    std::snprintf(text, sizeof text, "%0*lld", digits,
                  static_cast<long long>(number) - offset);
    return std::string(text);
  };
  std::vector<std::int32_t> numbers = {INT32_MIN, INT32_MIN + 1, INT32_MAX};
  for (std::int32_t n = -300000; n <= 300000; ++n) numbers.push_back(n);
  for (std::int64_t n = INT32_MIN; n <= INT32_MAX; n += 65537)
    numbers.push_back(static_cast<std::int32_t>(n));
  for (const std::int32_t number : numbers) {
    char text[subscriberNumberTextSize];
    formatSubscriberNumber(number, text);
    if (expectedText(number) != text) {
      ADD_FAILURE() << number << " gave " << text << ", not "
                    << expectedText(number);
      return;
    }
  }
}

}  // namespace
}  // namespace qv
