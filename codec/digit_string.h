#pragma once

#include <cstdint>

namespace qv {

// Packed digit string: a byte array read as digit positions, two a byte.
// Position i lies in byte i / 2, an even position in the high nibble, an odd
// one in the low nibble. Nibbles 0..9 are the digits, 0xA is '?', 0xB..0xF
// end the string; 0xF is the fill value of empty positions. Packed BCD is the
// same layout with the digits 0..9 only.
//
// No conversion here reports an error, allocates or keeps state. A
// conversion stops at the first item outside its alphabet and leaves the
// fill value behind; none writes outside the destination size it is given.
// A length of 0 or below means an empty destination: nothing is read or
// written.

inline constexpr std::uint8_t emptyNibble = 0x0F;
inline constexpr std::uint8_t questionNibble = 0x0A;  // the character '?'

// The characters of the digit codes 0..15.
inline constexpr int digitSymbolCount = 16;
extern const char digitSymbols[digitSymbolCount + 1];  // "0123456789ABCD*#"

// Ends a run of digit codes; any byte of 16 or more does when read.
inline constexpr std::uint8_t digitCodeEnd = 0xFF;

// The nibble at position; a negative position reads no byte and gives
// emptyNibble, so it looks like the end of the string.
std::uint8_t getNibble(const std::uint8_t* packed, std::int16_t position);

// Replaces the nibble at position by the low 4 bits of value; the other
// nibble of the byte is kept. A negative position changes nothing.
void setNibble(std::uint8_t* packed, std::int16_t position,
               std::uint8_t value);

// Writes the digits and '?' of packed into text, at most length - 1 of them,
// and zero-fills all length bytes of text, so the text is always terminated.
// Reads at most positions 0..length - 2: length 17 reads the 16 positions of
// an 8-byte prefix.
void nibblesToText(const std::uint8_t* packed, char* text,
                   std::int16_t length);

// Fills length bytes of packed with 0xFF and stores the leading digits and
// '?' of text, at most 2 * length of them.
void textToNibbles(const char* text, std::uint8_t* packed,
                   std::int16_t length);

// Like nibblesToText for BCD: any nibble above 9, 0xA included, ends it.
void bcdToText(const std::uint8_t* packed, char* text, std::int16_t length);

// Fills length bytes of packed with 0xFF and stores the leading digits of
// text; an odd count leaves 0xF in the low nibble of the last byte.
void textToBcd(const char* text, std::uint8_t* packed, std::int16_t length);

// Writes the characters of at most count digit codes, ended by a code of 16
// or more, and a terminating zero: text needs count + 1 bytes. Count 0 writes
// the terminator alone; a negative count writes nothing.
void digitCodesToText(const std::uint8_t* codes, char* text,
                      std::int16_t count);

// Stores the codes of at most count leading decimal digits of text and the
// end byte 0xFF after them: codes needs count + 1 bytes. The letters A..D,
// '*' and '#' end the conversion like any non-digit. Count 0 writes the end
// byte alone; a negative count writes nothing.
void textToDigitCodes(const char* text, std::uint8_t* codes,
                      std::int16_t count);

// The five-digit field: positions 1..5 of a 3-byte packed string. Stores the
// leading digits of text, at most five, and 0xF in the positions no digit
// reached. Position 0, the high nibble of byte 0, belongs to another value
// and keeps its value.
void textToDigitField(const char* text, std::uint8_t* packed);

// Writes the digits of the five-digit field into a 6-byte text buffer: the
// digits up to the first nibble above 9, then a terminating zero.
inline constexpr int digitFieldTextSize = 6;
void digitFieldToText(const std::uint8_t* packed, char* text);

// Two-byte packed BCD, thousands and hundreds in byte 0, tens and units in
// byte 1. Values above 9999 store 00 00.
void intToBcd(std::uint16_t value, std::uint8_t* packed);

// Each nibble counts with its own value at its place, even above 9, so
// FF FF gives 16665.
void bcdToInt(const std::uint8_t* packed, std::uint16_t& value);

// A BCD word holds thousands, hundreds, tens and units in its nibbles from
// the most significant down. Nibbles above 9 count as they stand, as in
// bcdToInt: 0xFFFF gives 16665.
std::uint16_t bcdWordToInt(std::uint16_t word);

// The last four decimal digits of value as a BCD word: unlike intToBcd, a
// value of 10000 or more is not replaced by zero.
std::uint16_t intToBcdWord(std::uint16_t value);

}  // namespace qv
