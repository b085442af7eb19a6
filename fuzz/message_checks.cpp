#include "fuzz/message_checks.h"

#include "fuzz/database_checks.h"

namespace qv::fuzz {

namespace {

// The length of the UTF-8 sequence that starts text at i, 0 when it is not
// a well-formed one (overlong forms, surrogates and values past U+10FFFF
// included).
std::size_t sequenceAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  return length;
}

// C1 controls (U+0080 to U+009F) act on some terminals as their ESC forms.
bool isC1Control(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

}  // namespace

const char* messageFault(std::string_view text, std::size_t maxLine) {
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      if (i - lineStart > maxLine) return "a message line stays within its bound";
      lineStart = ++i;
      continue;
    }
    if (c < 0x20 || c == 0x7F) return "no control byte in a message";
    const std::size_t length = sequenceAt(text, i);
    if (length == 0) return "a message is valid UTF-8";
    if (length == 2 && isC1Control(text, i)) return "no control character in a message";
    i += length;
  }
  if (text.size() - lineStart > maxLine) return "a message line stays within its bound";
  return nullptr;
}

void checkMessageText(std::string_view text, std::size_t maxLine) {
  if (const char* fault = messageFault(text, maxLine)) fail(fault);
}

}  // namespace qv::fuzz
