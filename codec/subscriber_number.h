#pragma once

#include <cstdint>
#include <string>

namespace qv {

// A subscriber is dialled by one to five decimal digits in which leading
// zeros count (7, 07 and 007 are different subscribers). The number of such
// a digit string is the string read in bijective base ten, the characters
// 0..9 having the digit values 1..10: "0" is 1, "99" is 110, "00000" is
// 11111 and "99999" is 111110. Valid numbers are 1..111110; 0 is the empty text.
inline constexpr std::int32_t minSubscriberNumber = 1;
inline constexpr std::int32_t maxSubscriberNumber = 111110;

// Buffer size that holds the text of any 32-bit number: a valid number needs
// at most 6 bytes, but INT32_MIN formats as "-2147483649", 11 characters and
// the terminating zero.
inline constexpr int subscriberNumberTextSize = 12;

// Sets number from the leading digits of the zero-terminated text, at most
// five; the first non-digit ends the number. A text that does not begin with
// a digit gives 0.
void parseSubscriberNumber(std::int32_t& number, const char* text);

// Writes the digit text of number, zero-terminated, into a buffer of at least
// subscriberNumberTextSize bytes. Numbers outside 1..111110 give the decimal
// text of number minus the offset of their length row: 0 gives "-1", 111111
// gives "100000".
void formatSubscriberNumber(std::int32_t number, char* text);

// formatSubscriberNumber's text as a string, for messages and documents.
std::string subscriberNumberString(std::int32_t number);

// Stores number as the five digit positions in the low half of bytes[0] and
// in bytes[1] and bytes[2], most significant first, unused positions 0xF.
// The high half of bytes[0] belongs to another value and is never changed.
// A number outside 1..111110 is stored as the empty field, five positions
// 0xF, which unpacks to 0.
void packSubscriberNumber(std::int32_t number, std::uint8_t* bytes);

// Reads the five digit positions written by packSubscriberNumber; the first
// position holding 10..15 ends the digits. The high half of bytes[0] is
// ignored.
void unpackSubscriberNumber(std::int32_t& number, const std::uint8_t* bytes);

}  // namespace qv
