/*
 * Tests the packed-nibble, BCD and digit-code conversions, first with tables of literal inputs and
 * expected bytes, then with loops over long texts and the whole 16-bit range. A table case
 * typically decodes its input, gives the conversion a Guarded buffer of exactly the size the
 * contract grants, compares the content and then asks guardsIntact whether a byte outside was
 * touched. A fresh Guarded buffer holds 6B bytes, which tells a byte left alone from one that was
 * written. The tests share no state, so they can run in any order.
 */
#include "codec/digit_string.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "codec/test_bytes.h"

namespace qv {
namespace {

using test::fromHex;
using test::Guarded;
using test::textCopy;

// The text in a destination of `size` bytes: its characters, then zeros up
// to the end.
::testing::AssertionResult holdsZeroFilledText(Guarded& buffer,
                                               std::size_t size,
                                               const std::string& text) {
  // The destination needs room for a terminator, so a row whose text fills it is reported as a
  // mistake in the table.
  if (text.size() >= size) return ::testing::AssertionFailure() << "bad case";
  // Compares the whole destination and does not stop at the terminator: "12" in 17 bytes needs
  // zeros at 2 to 16, and a byte that was not filled still shows 6B.
  for (std::size_t i = 0; i < size; ++i) {
    const char want = i < text.size() ? text[i] : '\0';
    if (buffer.text()[i] != want) {
      // The byte is widened to int to print as a number, and the string takes an explicit size
      // because a failed conversion may have left no terminator.
      return ::testing::AssertionFailure()
             << "byte " << i << " is " << int{buffer.bytes()[i]} << ", text \""
             << std::string(buffer.text(), size) << "\"";
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(DigitString, NibblesAlternateHighThenLow) {
  const auto packed = fromHex("12 A3 4F");
  // Byte 1, A3, holds positions 2 and 3: the even one reads the high nibble A, the odd one the low
  // nibble 3.
  const std::uint8_t nibbles[] = {0x1, 0x2, 0xA, 0x3, 0x4, 0xF};
  for (std::int16_t i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(getNibble(packed.data(), i), nibbles[i]);
  }
}

// Since the buffer starts as 6B, the kept half is visible: 5 at position 0 gives 5B, at position 1
// it gives 65.
TEST(DigitString, SetNibbleKeepsTheOtherHalfAndUsesLowFourBits) {
  struct Case {
    std::int16_t position;
    std::uint8_t value;
    const char* after;
  } cases[] = {
      {0, 0x5, "5B 6B 6B"}, {1, 0x5, "65 6B 6B"}, {4, 0x0, "6B 6B 0B"},
      {5, 0xF, "6B 6B 6F"}, {2, 0xF3, "6B 3B 6B"},  // only the low 4 bits
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.position);
    Guarded packed(3);
    setNibble(packed.bytes(), c.position, c.value);
    EXPECT_EQ(packed.hex(), c.after);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

TEST(DigitString, NegativePositionsTouchNoByte) {
  // A buffer of size 0 has no byte of its own, so a write at its start would hit a guard.
  Guarded packed(0);
  // Integer division truncates toward zero, so -1 / 2 is byte 0 and only a sign check keeps
  // position -1 away from it. -32768 is the lowest position the type can hold.
  for (std::int16_t position : {-1, -2, -32768}) {
    SCOPED_TRACE(position);
    EXPECT_EQ(getNibble(nullptr, position), emptyNibble);
    setNibble(packed.bytes(), position, 0);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// Length 17 permits 16 positions, but "12 B3" supplies only four; the conversion must stop at the
// B in position 2 and not read on. With length 4 it may read positions 0 to 2, so "12 34" gives
// "123".
TEST(DigitString, NibblesToText) {
  struct Case {
    const char* packed;
    std::int16_t length;
    const char* text;
  } cases[] = {
      {"FF FF FF FF FF FF FF FF", 17, ""},
      {"12 A3 4F FF", 17, "12?34"},
      {"12 B3", 17, "12"},
      {"11 22 33 44 55 66 77 88", 17, "1122334455667788"},
      {"12 34", 4, "123"},  // length - 1 characters at most
      {"12", 1, ""},        // room for the terminator only
      {"0C", 5, "0"},       {"E0", 5, ""},  // 0xB..0xF all end the text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const auto packed = fromHex(c.packed);
    const auto size = static_cast<std::size_t>(c.length);
    Guarded text(size);
    nibblesToText(packed.data(), text.text(), c.length);
    EXPECT_TRUE(holdsZeroFilledText(text, size, c.text));
    EXPECT_TRUE(text.guardsIntact());
  }
}

// The bytes 12 A3 would give "12?3" through nibblesToText; here the A ends the text after "12".
// Length 4 leaves room for three digits, so 47 21 is cut in the middle of its second byte.
TEST(DigitString, BcdToText) {
  struct Case {
    const char* packed;
    std::int16_t length;
    const char* text;
  } cases[] = {
      {"12 A3", 17, "12"},  // 0xA is no BCD digit
      {"47 21", 4, "472"},  {"47 21", 5, "4721"},
      {"9F", 5, "9"},       {"FF", 5, ""},
      {"47", 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const auto packed = fromHex(c.packed);
    const auto size = static_cast<std::size_t>(c.length);
    Guarded text(size);
    bcdToText(packed.data(), text.text(), c.length);
    EXPECT_TRUE(holdsZeroFilledText(text, size, c.text));
    EXPECT_TRUE(text.guardsIntact());
  }
}

// A stop is final: "1-2" stores the 1 and never picks up the 2 behind the dash. Eight bytes hold
// 16 positions, so the last four of the 20 digits are dropped without an error.
TEST(DigitString, TextToNibbles) {
  struct Case {
    const char* text;
    std::int16_t length;
    const char* packed;
  } cases[] = {
      {"12?34", 8, "12 A3 4F FF FF FF FF FF"},
      {"12345678901234567890", 8, "12 34 56 78 90 12 34 56"},
      {"1-2", 2, "1F FF"},
      {"", 2, "FF FF"},
      {"1234", 2, "12 34"},
      {"??", 1, "AA"},
      {"1A", 2, "1F FF"},  // upper-case letters are not nibbles
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    Guarded packed(static_cast<std::size_t>(c.length));
    textToNibbles(text.data(), packed.bytes(), c.length);
    EXPECT_EQ(packed.hex(), c.packed);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// "123" fills three of four positions and leaves the F in 3F, while "12345" loses its 5 because
// two bytes hold four digits. Unlike in textToNibbles, '?' ends the text.
TEST(DigitString, TextToBcd) {
  struct Case {
    const char* text;
    std::int16_t length;
    const char* packed;
  } cases[] = {
      {"123", 2, "12 3F"},   {"1234", 2, "12 34"}, {"12345", 2, "12 34"},
      {"1?2", 2, "1F FF"},   {"", 1, "FF"},        {"4721", 3, "47 21 FF"},
      {"x12", 2, "FF FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    Guarded packed(static_cast<std::size_t>(c.length));
    textToBcd(text.data(), packed.bytes(), c.length);
    EXPECT_EQ(packed.hex(), c.packed);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// Every one of the 2 * length positions is stored, up to the longest length
// a signed 16-bit count allows: positions from 32768 on do not fit a 16-bit
// position. A text one digit short leaves only the last nibble at 0xF.
TEST(DigitString, LongestTextsFillEveryPosition) {
  struct Case {
    const char* conversion;
    void (*convert)(const char*, std::uint8_t*, std::int16_t);
    char question;  // '?' where the conversion takes it, else a digit
  } conversions[] = {
      {"textToNibbles", textToNibbles, '?'},
      {"textToBcd", textToBcd, '7'},
  };
  // 16384 bytes have 32768 positions, the last being 32767, the largest signed 16-bit value. 16385
  // bytes are the first length to need positions beyond it, and 32767 bytes need positions up to
  // 65533.
  const std::int16_t lengths[] = {16383, 16384, 16385, 32767};
  for (const Case& c : conversions) {
    for (const std::int16_t length : lengths) {
      for (const std::size_t shortBy : {0, 1}) {
        SCOPED_TRACE(::testing::Message() << c.conversion << ", length "
                                          << length << ", " << shortBy
                                          << " digit short");
        const std::size_t positions = 2 * static_cast<std::size_t>(length);
        // One more byte than there are digits, so the text stays zero-terminated in the short case
        // too.
        std::vector<char> text(positions - shortBy + 1, '\0');
        // Every eleventh character is c.question and the others count 0 to 9, so the pattern
        // repeats only after 110 positions and digits stored at a wrapped position stand out.
        for (std::size_t i = 0; i + shortBy < positions; ++i)
          text[i] = i % 11 == 10 ? c.question : static_cast<char>('0' + i % 10);
        Guarded packed(static_cast<std::size_t>(length));
        c.convert(text.data(), packed.bytes(), length);
        // The value positions means that no nibble was wrong. The loop ends at the first mismatch,
        // so a broken conversion gives one message and not thousands.
        std::size_t firstWrong = positions;
        for (std::size_t i = 0; i < positions && firstWrong == positions; ++i) {
          // The nibble is extracted by hand because getNibble takes a 16-bit position and cannot
          // address the upper half of the longest strings.
          const std::uint8_t byte = packed.bytes()[i / 2];
          const unsigned nibble = i % 2 == 0 ? byte >> 4 : byte & 0x0Fu;
          // The test for the missing last digit must come first: text[i] is the terminator there,
          // not a digit to subtract '0' from.
          const unsigned want = i + shortBy >= positions ? emptyNibble
                                : text[i] == '?'        ? questionNibble
                                                        : unsigned(text[i] - '0');
          if (nibble != want) firstWrong = i;
        }
        EXPECT_EQ(firstWrong, positions) << "first wrong position";
        EXPECT_TRUE(packed.guardsIntact());
      }
    }
  }
}

// Unlike nibblesToText, digitCodesToText does not zero-fill. For 07 10 01 with count 3 it writes
// '7' and a zero, and bytes 2 and 3 must still be junk.
TEST(DigitString, DigitCodesToTextLeavesBytesAfterTheTerminator) {
  struct Case {
    const char* codes;
    std::int16_t count;
    const char* text;
  } cases[] = {
      {"01 0A 0E 0F FF", 5, "1A*#"},
      {"01 02 03 04", 3, "123"},  // count + 1 bytes, all written
      {"00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F", 16,
       "0123456789ABCD*#"},
      {"07 10 01", 3, "7"},  // 16 and above end the codes
      {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.codes);
    const auto codes = fromHex(c.codes);
    const auto size = static_cast<std::size_t>(c.count) + 1;
    Guarded text(size);
    digitCodesToText(codes.data(), text.text(), c.count);
    EXPECT_STREQ(text.text(), c.text);
    // Starts one past the terminator; when the text uses the full count, the loop has nothing to
    // check.
    for (std::size_t i = std::strlen(c.text) + 1; i < size; ++i) {
      EXPECT_EQ(text.bytes()[i], Guarded::junk) << "byte " << i;
    }
    EXPECT_TRUE(text.guardsIntact());
  }
}

// 'A' is the symbol of code 0A in the other direction, yet here it ends the run, so "12A" gives 01
// 02 FF. With count 3 the end byte lands in the fourth byte, directly after the last digit taken.
TEST(DigitString, TextToDigitCodesTakesDigitsOnly) {
  struct Case {
    const char* text;
    std::int16_t count;
    const char* codes;  // all count + 1 bytes, junk 6B where untouched
  } cases[] = {
      {"12A", 5, "01 02 FF 6B 6B 6B"},
      {"12345678", 3, "01 02 03 FF"},
      {"", 2, "FF 6B 6B"},
      {"*1", 2, "FF 6B 6B"},
      {"#", 1, "FF 6B"},
      {"9", 0, "FF"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    Guarded codes(static_cast<std::size_t>(c.count) + 1);
    textToDigitCodes(text.data(), codes.bytes(), c.count);
    EXPECT_EQ(codes.hex(), c.codes);
    EXPECT_TRUE(codes.guardsIntact());
  }
}

TEST(DigitString, TextToDigitFieldKeepsPositionZero) {
  struct Case {
    const char* text;
    const char* before;
    const char* after;
  } cases[] = {
      {"42", "50 00 00", "54 2F FF"},      {"", "50 00 00", "5F FF FF"},
      {"12345", "A0 00 00", "A1 23 45"},   {"123456", "A0 00 00", "A1 23 45"},
      {"1a2", "06 6B 6B", "01 FF FF"},     {"?1", "F0 00 00", "FF FF FF"},
      {"00000", "FF FF FF", "F0 00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto text = textCopy(c.text);
    // The field shares byte 0 with another value, so the buffer starts with chosen content: A0
    // must become A1, and a high nibble of F must survive as well.
    Guarded packed = Guarded::holding(c.before);
    textToDigitField(text.data(), packed.bytes());
    EXPECT_EQ(packed.hex(), c.after);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// A1 and F1 give the same text because reading starts at position 1; even an F in position 0 does
// not end it. In 09 99 9B the B sits in position 5, so four digits remain.
TEST(DigitString, DigitFieldToText) {
  struct Case {
    const char* packed;
    const char* text;
  } cases[] = {
      {"54 2F FF", "42"},   {"A1 23 45", "12345"}, {"F1 23 45", "12345"},
      {"5F 12 34", ""},     {"00 0A 12", "00"},    {"09 99 9B", "9999"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const auto packed = fromHex(c.packed);
    Guarded text(digitFieldTextSize);
    digitFieldToText(packed.data(), text.text());
    EXPECT_STREQ(text.text(), c.text);
    EXPECT_TRUE(text.guardsIntact());
  }
}

TEST(DigitString, NoLengthReadsOrWritesNothing) {
  // The sources are null: a conversion that reads anything crashes.
  Guarded empty(0);
  // Zero and the negative extremes must return before the source is touched or the length is
  // converted to an unsigned size, where -1 would become huge.
  for (std::int16_t length : {0, -1, -32768}) {
    SCOPED_TRACE(length);
    nibblesToText(nullptr, empty.text(), length);
    bcdToText(nullptr, empty.text(), length);
    textToNibbles(nullptr, empty.bytes(), length);
    textToBcd(nullptr, empty.bytes(), length);
    EXPECT_TRUE(empty.guardsIntact());
    if (length < 0) {  // count 0 still owns the one byte of its terminator
      digitCodesToText(nullptr, empty.text(), length);
      textToDigitCodes(nullptr, empty.bytes(), length);
      EXPECT_TRUE(empty.guardsIntact());
    }
  }
}

// 9999 is the largest value four digits hold. From 10000 on the result is 00 00, which a reader
// cannot tell from a stored 0.
TEST(DigitString, IntToBcd) {
  struct Case {
    std::uint16_t value;
    const char* packed;
  } cases[] = {
      {4721, "47 21"}, {9999, "99 99"}, {10000, "00 00"},
      {0, "00 00"},    {5, "00 05"},    {65535, "00 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    Guarded packed(2);
    intToBcd(c.value, packed.bytes());
    EXPECT_EQ(packed.hex(), c.packed);
    EXPECT_TRUE(packed.guardsIntact());
  }
}

// FF FF is 15 * 1000 + 15 * 100 + 15 * 10 + 15 = 16665, and 0A 00 is 10 * 100 = 1000.
TEST(DigitString, BcdToIntCountsEveryNibbleAtItsPlace) {
  struct Case {
    const char* packed;
    std::uint16_t value;
  } cases[] = {
      {"47 21", 4721}, {"00 00", 0}, {"FF FF", 16665}, {"0A 00", 1000},
      {"00 0F", 15},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.packed);
    const auto packed = fromHex(c.packed);
    // Starts at a value no row expects, so the 00 00 row shows that bcdToInt really assigns the 0.
    std::uint16_t value = 7;
    bcdToInt(packed.data(), value);
    EXPECT_EQ(value, c.value);
  }
}

TEST(DigitString, BcdWords) {
  EXPECT_EQ(bcdWordToInt(0x4721), 4721);
  EXPECT_EQ(bcdWordToInt(0x0000), 0);
  EXPECT_EQ(bcdWordToInt(0xFFFF), 16665);
  EXPECT_EQ(intToBcdWord(4721), 0x4721);
  EXPECT_EQ(intToBcdWord(54721), 0x4721);  // the last four digits
  EXPECT_EQ(intToBcdWord(10000), 0x0000);
  EXPECT_EQ(intToBcdWord(65535), 0x5535);
}

// Every value: the two BCD forms agree, read back to the value, and print
// as its four digits; above 9999 the byte form is zero and the word form
// keeps the last four digits.
TEST(DigitString, EveryValueThroughBothBcdForms) {
  // The counter is wider than 16 bits: a uint16_t would wrap from 0xFFFF to 0 and the loop would
  // never end.
  for (unsigned v = 0; v <= 0xFFFF; ++v) {
    const auto value = static_cast<std::uint16_t>(v);
    std::uint8_t packed[2];
    intToBcd(value, packed);
    const std::uint16_t word = intToBcdWord(value);
    if (value <= 9999) {
      // Byte 0 holds thousands and hundreds, so it becomes the high half: 47 and 21 join to
      // 0x4721.
      ASSERT_EQ(packed[0] << 8 | packed[1], word) << value;
      std::uint16_t back = 0;
      bcdToInt(packed, back);
      ASSERT_EQ(back, value);
      ASSERT_EQ(bcdWordToInt(word), value);
      char text[5];
      char digits[8];
      bcdToText(packed, text, 5);
      // Padding to four digits matches bcdToText, which keeps leading zeros: 5 prints as "0005".
      std::snprintf(digits, sizeof digits, "%04u", v);
      ASSERT_STREQ(text, digits);
    } else {
      ASSERT_EQ(packed[0] | packed[1], 0) << value;
      // The values below 10000 came first and were checked against independent results, so the
      // word of v % 10000 can serve as the reference here.
      ASSERT_EQ(word, intToBcdWord(static_cast<std::uint16_t>(v % 10000)));
    }
  }
}

// Every pair of bytes, digits or not, reads the same as a word.
TEST(DigitString, EveryBytePairReadsAsItsWord) {
  for (unsigned word = 0; word <= 0xFFFF; ++word) {
    // High byte first, the order that puts thousands and hundreds in byte 0.
    const std::uint8_t packed[2] = {static_cast<std::uint8_t>(word >> 8),
                                    static_cast<std::uint8_t>(word)};
    std::uint16_t value = 0;
    bcdToInt(packed, value);
    ASSERT_EQ(value, bcdWordToInt(static_cast<std::uint16_t>(word))) << word;
  }
}

}  // namespace
}  // namespace qv
