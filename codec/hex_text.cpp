/*
 * Turns bytes into upper-case hex text. The public functions differ only in prefix and separator
 * and leave the digits to one shared helper, so digit case and nibble order are decided in one
 * place.
 */
#include "codec/hex_text.h"

namespace qv {

namespace {

constexpr char digits[] = "0123456789ABCDEF";

void appendPair(std::string& text, std::uint8_t byte) {
  text += digits[byte >> 4];
  text += digits[byte & 0x0F];
}

}  // namespace

std::string hexByte(std::uint8_t byte) {
  std::string text = "0x";
  appendPair(text, byte);
  return text;
}

std::string hexWord(std::uint16_t word) {
  std::string text = "0x";
  appendPair(text, static_cast<std::uint8_t>(word >> 8));
  appendPair(text, static_cast<std::uint8_t>(word & 0xFF));
  return text;
}

std::string hexPairs(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(3 * bytes.size());
  for (const std::uint8_t byte : bytes) {
    // A separator goes before a pair only when one precedes it, so there is no trailing space and
    // empty input gives empty text.
    if (!text.empty()) text += ' ';
    appendPair(text, byte);
  }
  return text;
}

std::string hexRun(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(2 * bytes.size());
  for (const std::uint8_t byte : bytes) appendPair(text, byte);
  return text;
}

std::string hexEscape(std::uint8_t byte) {
  std::string text = "\\x";
  appendPair(text, byte);
  return text;
}

}  // namespace qv
