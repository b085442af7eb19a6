#include "codec/digit_string.h"

#include <cstring>

namespace qv {

const char digitSymbols[digitSymbolCount + 1] = "0123456789ABCD*#";

namespace {

constexpr int fieldDigits = 5;  // positions 1..5 of the five-digit field

bool isDigit(char ch) { return ch >= '0' && ch <= '9'; }

// setNibble for any position of a destination: a buffer of up to 32767
// bytes has 65534 positions, more than a 16-bit position can name.
void storeNibble(std::uint8_t* packed, std::size_t position, std::uint8_t value) {
  std::uint8_t& byte = packed[position / 2];
  const unsigned nibble = value & 0x0Fu;
  byte = position % 2 == 0 ? static_cast<std::uint8_t>((byte & 0x0Fu) | nibble << 4)
                           : static_cast<std::uint8_t>((byte & 0xF0u) | nibble);
}

}  // namespace

std::uint8_t getNibble(const std::uint8_t* packed, std::int16_t position) {
  if (position < 0) return emptyNibble;
  const std::uint8_t byte = packed[position / 2];
  return position % 2 == 0 ? static_cast<std::uint8_t>(byte >> 4)
                           : static_cast<std::uint8_t>(byte & 0x0F);
}

void setNibble(std::uint8_t* packed, std::int16_t position,
               std::uint8_t value) {
  if (position < 0) return;
  storeNibble(packed, static_cast<std::size_t>(position), value);
}

void nibblesToText(const std::uint8_t* packed, char* text,
                   std::int16_t length) {
  if (length < 1) return;
  std::memset(text, 0, static_cast<std::size_t>(length));
  for (std::int16_t i = 0; i < length - 1; ++i) {
    const std::uint8_t nibble = getNibble(packed, i);
    if (nibble <= 9) {
      text[i] = static_cast<char>('0' + nibble);
    } else if (nibble == questionNibble) {
      text[i] = '?';
    } else {
      break;
    }
  }
}

void textToNibbles(const char* text, std::uint8_t* packed,
                   std::int16_t length) {
  if (length < 1) return;
  std::memset(packed, 0xFF, static_cast<std::size_t>(length));
  const std::size_t positions = 2 * static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < positions; ++i) {
    const char ch = text[i];
    std::uint8_t nibble;
    if (isDigit(ch)) {
      nibble = static_cast<std::uint8_t>(ch - '0');
    } else if (ch == '?') {
      nibble = questionNibble;
    } else {
      break;
    }
    storeNibble(packed, i, nibble);
  }
}

void bcdToText(const std::uint8_t* packed, char* text, std::int16_t length) {
  if (length < 1) return;
  std::memset(text, 0, static_cast<std::size_t>(length));
  for (std::int16_t i = 0; i < length - 1; ++i) {
    const std::uint8_t nibble = getNibble(packed, i);
    if (nibble > 9) break;
    text[i] = static_cast<char>('0' + nibble);
  }
}

void textToBcd(const char* text, std::uint8_t* packed, std::int16_t length) {
  if (length < 1) return;
  std::memset(packed, 0xFF, static_cast<std::size_t>(length));
  // The same walk as textToNibbles without '?': two digits a byte, high first.
  const std::size_t positions = 2 * static_cast<std::size_t>(length);
  for (std::size_t i = 0; i < positions && isDigit(text[i]); ++i)
    storeNibble(packed, i, static_cast<std::uint8_t>(text[i] - '0'));
}

void digitCodesToText(const std::uint8_t* codes, char* text,
                      std::int16_t count) {
  if (count < 0) return;
  std::int16_t j = 0;
  for (; j < count && codes[j] < digitSymbolCount; ++j) {
    text[j] = digitSymbols[codes[j]];
  }
  text[j] = '\0';
}

void textToDigitCodes(const char* text, std::uint8_t* codes,
                      std::int16_t count) {
  if (count < 0) return;
  std::int16_t j = 0;
  for (; j < count && isDigit(text[j]); ++j) {
    codes[j] = static_cast<std::uint8_t>(text[j] - '0');
  }
  codes[j] = digitCodeEnd;
}

void textToDigitField(const char* text, std::uint8_t* packed) {
  // Once a non-digit is met the text is not read any further: the
  // terminating zero may be its last byte.
  bool ended = false;
  for (int i = 0; i < fieldDigits; ++i) {
    ended = ended || !isDigit(text[i]);
    const auto nibble =
        ended ? emptyNibble : static_cast<std::uint8_t>(text[i] - '0');
    setNibble(packed, static_cast<std::int16_t>(i + 1), nibble);
  }
}

void digitFieldToText(const std::uint8_t* packed, char* text) {
  int j = 0;
  for (; j < fieldDigits; ++j) {
    const std::uint8_t nibble =
        getNibble(packed, static_cast<std::int16_t>(j + 1));
    if (nibble > 9) break;
    text[j] = static_cast<char>('0' + nibble);
  }
  text[j] = '\0';
}

void intToBcd(std::uint16_t value, std::uint8_t* packed) {
  if (value > 9999) {
    packed[0] = 0x00;
    packed[1] = 0x00;
    return;
  }
  packed[0] = static_cast<std::uint8_t>(value / 1000 * 16 + value % 1000 / 100);
  packed[1] = static_cast<std::uint8_t>(value % 100 / 10 * 16 + value % 10);
}

void bcdToInt(const std::uint8_t* packed, std::uint16_t& value) {
  value = static_cast<std::uint16_t>((packed[0] >> 4) * 1000 +
                                     (packed[0] & 0x0F) * 100 +
                                     (packed[1] >> 4) * 10 + (packed[1] & 0x0F));
}

std::uint16_t bcdWordToInt(std::uint16_t word) {
  unsigned value = 0;
  for (int shift = 12; shift >= 0; shift -= 4) {
    value = value * 10 + ((word >> shift) & 0x0Fu);
  }
  return static_cast<std::uint16_t>(value);
}

std::uint16_t intToBcdWord(std::uint16_t value) {
  unsigned rest = value % 10000u;
  unsigned word = 0;
  for (int shift = 0; shift <= 12; shift += 4) {
    word |= (rest % 10) << shift;
    rest /= 10;
  }
  return static_cast<std::uint16_t>(word);
}

}  // namespace qv
