#include "codec/subscriber_number.h"

#include "codec/digit_string.h"

namespace qv {

namespace {

constexpr int maxDigits = 5;

struct LengthRow {
  int digits;
  std::int32_t offset;  // the number of the all-zeros text of that length
};

// Every number up to 10 falls into the one-digit row, so numbers below 1 get
// a negative remainder; every number above 111110 falls into the five-digit
// row with a remainder of six or more digits.
LengthRow lengthRowOf(std::int32_t number) {
  if (number > 11110) return {5, 11111};
  if (number > 1110) return {4, 1111};
  if (number > 110) return {3, 111};
  if (number > 10) return {2, 11};
  return {1, 1};
}

}  // namespace

void parseSubscriberNumber(std::int32_t& number, const char* text) {
  number = 0;
  for (int i = 0; i < maxDigits && text[i] >= '0' && text[i] <= '9'; ++i) {
    number = number * 10 + (text[i] - '0') + 1;
  }
}

void formatSubscriberNumber(std::int32_t number, char* text) {
  const LengthRow row = lengthRowOf(number);
  // In 64 bits so that INT32_MIN minus the offset cannot overflow.
  const long long remainder = static_cast<long long>(number) - row.offset;
  // The text of "%0*lld" with the row's digits as the width: a minus sign,
  // zeros up to the width, the digits. Written out by hand, since a listing
  // formats one number a subscriber and snprintf cost most of that.
  const bool negative = remainder < 0;
  unsigned long long magnitude =
      negative ? 0ull - static_cast<unsigned long long>(remainder)
               : static_cast<unsigned long long>(remainder);
  char reversed[20];
  int count = 0;
  do {
    reversed[count++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  char* out = text;
  if (negative) *out++ = '-';
  for (int fill = row.digits - count - (negative ? 1 : 0); fill > 0; --fill)
    *out++ = '0';
  while (count > 0) *out++ = reversed[--count];
  *out = '\0';
}

std::string subscriberNumberString(std::int32_t number) {
  char text[subscriberNumberTextSize];
  formatSubscriberNumber(number, text);
  return text;
}

void packSubscriberNumber(std::int32_t number, std::uint8_t* bytes) {
  // Numbers outside 1..111110 have no five-digit form: a negative remainder,
  // or one of six digits or more. They are stored as five empty positions,
  // the empty field, which unpacks to 0; so nothing that is not a valid
  // number is ever packed as if it were one.
  int digits = 0;
  std::int32_t remainder = 0;
  if (number >= minSubscriberNumber && number <= maxSubscriberNumber) {
    const LengthRow row = lengthRowOf(number);
    digits = row.digits;
    remainder = number - row.offset;
  }
  std::uint8_t positions[maxDigits] = {emptyNibble, emptyNibble,
                                       emptyNibble, emptyNibble,
                                       emptyNibble};
  for (int i = digits - 1; i >= 0; --i) {  // least significant digit last
    positions[i] = static_cast<std::uint8_t>(remainder % 10);
    remainder /= 10;
  }
  // Positions 1..5 of the packed string; position 0 is the other value's.
  for (int i = 0; i < maxDigits; ++i) {
    setNibble(bytes, static_cast<std::int16_t>(i + 1), positions[i]);
  }
}

void unpackSubscriberNumber(std::int32_t& number, const std::uint8_t* bytes) {
  number = 0;
  for (int position = 1; position <= maxDigits; ++position) {
    const std::uint8_t value =
        getNibble(bytes, static_cast<std::int16_t>(position));
    if (value > 9) break;
    number = number * 10 + value + 1;
  }
}

}  // namespace qv
