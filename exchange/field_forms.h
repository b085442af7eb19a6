#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::exchange {

// The readable forms of database fields that JSON and CSV share, and the
// test of whether a field's bytes come back from its readable form. Where
// they do not, the exporters write the raw value beside the readable one.

// Upper-case hexadecimal, two digits a byte, no separators: "0FFFFF".
std::string hexOf(const std::uint8_t* bytes, std::size_t size);
// The bytes of exactly size bytes of hex (either case); nothing otherwise.
std::optional<std::vector<std::uint8_t>> bytesOfHex(std::string_view hex,
                                                    std::size_t size);

// A fixed text field: printable ASCII, padded with zero bytes, without a
// terminator when it fills the field. The text up to the first zero byte;
// nothing when a byte before it is no printable ASCII character or a byte
// after it is not zero, since such a field would not come back from its text.
std::optional<std::string> fixedText(const char* field, std::size_t width);
// The first character of text that the field cannot hold (0-based), or
// nothing when it fits; a text longer than the field fails at the first
// character beyond it.
std::optional<std::size_t> unfitCharacter(std::string_view text,
                                          std::size_t width);
void storeFixedText(std::string_view text, char* field, std::size_t width);

// A telephone prefix entry of 8 bytes: its digits and '?' up to the end
// mark; nothing when the bytes would not come back from that text (another
// end nibble than 0xF, or positions after the end that are not empty).
std::optional<std::string> prefixText(const std::uint8_t* entry);
// Whether text is 0 to 16 of the characters 0..9 and '?'.
bool isPrefixText(std::string_view text);
void storePrefixText(std::string_view text, std::uint8_t* entry);

// The dial string of 11 codes: its symbols, or nothing when the bytes after
// the last symbol are not all FF.
std::optional<std::string> dialText(const std::uint8_t* codes);
// The first character that is no dial symbol or lies beyond the 11 codes.
std::optional<std::size_t> unfitDialCharacter(std::string_view text);
void storeDialText(std::string_view text, std::uint8_t* codes);

// Subscriber numbers as their digit text, for the valid numbers 1..111110
// alone; the digit text of one to five digits back to its number.
std::optional<std::string> subscriberNumberText(std::int32_t number);
std::optional<std::int32_t> subscriberNumberOf(std::string_view digits);

// A subscriber's raw flags with bit 0 set: the transient mark, which the
// reader clears and a written file never holds. The importers refuse it at
// the value rather than clear it, so that what they write is what the
// input says; the message says so and names the value to give instead.
// Empty for flags without the mark.
std::string transientMarkProblem(std::uint8_t flags);

// A digit text (a subscriber number, a telephone prefix) in a CSV cell. A
// spreadsheet takes a cell of bare digits for a number: saving the file
// drops its leading zeros (0042 becomes 42) and rounds it past 15 digits
// (9999999999999999 becomes 1E+016). A cell that starts with an apostrophe
// it keeps as text, apostrophe and all, however often the file is opened
// and saved again; so the digits are written as '0042, and an empty text
// as an empty cell.
std::string digitCell(std::string_view digits);

enum class DigitCellForm {
  text,        // '0042, ="0042" (as earlier exports wrote), or bare text that
               // no spreadsheet takes for a number: 0042, 9?
  bareNumber,  // bare digits without a leading zero: 42 may have been 0042
  rounded,     // a number in exponent form: 1E+016
};
struct DigitCell {
  std::string_view digits;  // the cell without its apostrophe or ="..."
  DigitCellForm form;
};
DigitCell digitsOfCell(std::string_view cell);

// Call types 0..2 and secure-speech modes 0..4 by name; nothing for values
// without one.
std::optional<std::string_view> callTypeName(std::uint8_t type);
std::optional<std::uint8_t> callTypeOf(std::string_view name);
std::optional<std::string_view> secureSpeechName(std::uint8_t mode);
std::optional<std::uint8_t> secureSpeechOf(std::string_view name);
inline constexpr const char* callTypeNames = "Half-Duplex, Full-Duplex, Group";
inline constexpr const char* secureSpeechNames =
    "Off, Mode 1, Mode 2, Mode 3, Mode 4";

// The tone of a channel divisor in tenths of a hertz: the table entry that
// the divisor selects, or nothing when it selects none (the divisor 0, or
// one whose quotient is no entry).
std::optional<std::int16_t> toneTenthsOf(std::uint16_t divisor);

// createdAt as ISO 8601 UTC, "1992-05-11T08:30:00Z", for every 32-bit value;
// back to seconds for texts of exactly that form inside the 32-bit range.
std::string isoTimeOf(std::int32_t seconds);
std::optional<std::int32_t> secondsOfIsoTime(std::string_view text);

// The bits of a prefix mask as the entry numbers 0..7 they select.
std::vector<int> prefixEntriesOf(std::uint8_t mask);

}  // namespace qv::exchange
