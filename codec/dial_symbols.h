#pragma once

#include <cstdint>

namespace qv {

// A dial string holds one code a byte: 00..0F for the sixteen DTMF symbols
// "0123456789ABCD*#" (the digit codes), and the five further symbols comma,
// w, @, [ and ] as their own character codes. Characters match exactly, so
// 'a' and 'W' are no symbols. FF is no code: it fills a stored dial string
// up to the width of its field.
struct DialSymbol {
  std::uint8_t code;
  char character;
};

inline constexpr int dialSymbolCount = 21;
extern const DialSymbol dialSymbols[dialSymbolCount];

inline constexpr std::uint8_t dialCodeFill = 0xFF;

// Both conversions own exactly n destination bytes: they fill them (FF for
// codes, 0 for text), then convert items from the start up to n or up to the
// first one that is not in the table, whose place and every later one keep
// the fill. n converted items leave no terminator. A negative n, like 0,
// reads and writes nothing.
void textToDialCodes(const char* text, std::uint8_t* codes, std::int16_t n);
void dialCodesToText(const std::uint8_t* codes, char* text, std::int16_t n);

}  // namespace qv
