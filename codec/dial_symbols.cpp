#include "codec/dial_symbols.h"

#include <cstring>

namespace qv {

const DialSymbol dialSymbols[dialSymbolCount] = {
    {0x00, '0'}, {0x01, '1'}, {0x02, '2'}, {0x03, '3'}, {0x04, '4'},
    {0x05, '5'}, {0x06, '6'}, {0x07, '7'}, {0x08, '8'}, {0x09, '9'},
    {0x0A, 'A'}, {0x0B, 'B'}, {0x0C, 'C'}, {0x0D, 'D'}, {0x0E, '*'},
    {0x0F, '#'}, {0x2C, ','}, {0x77, 'w'}, {0x40, '@'}, {0x5B, '['},
    {0x5D, ']'},
};

namespace {

const DialSymbol* findCharacter(char character) {
  for (const DialSymbol& symbol : dialSymbols) {
    if (symbol.character == character) return &symbol;
  }
  return nullptr;
}

const DialSymbol* findCode(std::uint8_t code) {
  for (const DialSymbol& symbol : dialSymbols) {
    if (symbol.code == code) return &symbol;
  }
  return nullptr;
}

}  // namespace

void textToDialCodes(const char* text, std::uint8_t* codes, std::int16_t n) {
  if (n <= 0) return;  // a negative n owns no bytes, like 0
  std::memset(codes, dialCodeFill, static_cast<std::size_t>(n));
  for (std::int16_t i = 0; i < n; ++i) {
    const DialSymbol* symbol = findCharacter(text[i]);
    if (symbol == nullptr) break;
    codes[i] = symbol->code;
  }
}

void dialCodesToText(const std::uint8_t* codes, char* text, std::int16_t n) {
  if (n <= 0) return;
  std::memset(text, 0, static_cast<std::size_t>(n));
  for (std::int16_t i = 0; i < n; ++i) {
    const DialSymbol* symbol = findCode(codes[i]);
    if (symbol == nullptr) break;
    text[i] = symbol->character;
  }
}

}  // namespace qv
