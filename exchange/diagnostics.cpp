#include "exchange/diagnostics.h"

#include <algorithm>
#include <cstdio>

namespace qv::exchange {

TextPosition positionAt(std::string_view text, std::size_t offset) {
  TextPosition position;
  offset = std::min(offset, text.size());
  for (std::size_t i = 0; i < offset; ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte == '\n') {
      ++position.line;
      position.column = 1;
    } else if ((byte & 0xC0) != 0x80) {  // not a continuation byte
      ++position.column;
    }
  }
  return position;
}

void Diagnostics::setSource(std::string_view source) { source_ = printableName(source); }

void Diagnostics::error(TextPosition position, std::string message) {
  if (++errorCount_ > maxErrors) return;
  items_.push_back({source_, position, false, printableText(message)});
}

void Diagnostics::warning(TextPosition position, std::string message) {
  // Warnings share the bound: they matter less than the errors kept.
  if (items_.size() >= 2 * maxErrors) return;
  items_.push_back({source_, position, true, printableText(message)});
}

void Diagnostics::sortByPosition() {
  // Inputs in the order they first appear, then line and column.
  std::vector<std::string> sources;
  for (const Diagnostic& item : items_)
    if (std::find(sources.begin(), sources.end(), item.source) == sources.end())
      sources.push_back(item.source);
  const auto rank = [&](const Diagnostic& item) {
    return std::find(sources.begin(), sources.end(), item.source) - sources.begin();
  };
  std::stable_sort(items_.begin(), items_.end(),
                   [&](const Diagnostic& a, const Diagnostic& b) {
                     if (rank(a) != rank(b)) return rank(a) < rank(b);
                     if (a.position.line != b.position.line)
                       return a.position.line < b.position.line;
                     return a.position.column < b.position.column;
                   });
}

namespace {

// Appends byte as it stands when it is printable ASCII and none of the
// characters named in escaped, else as \xNN.
void appendShown(std::string& out, unsigned char byte, std::string_view escaped) {
  const bool plain = byte >= 0x20 && byte <= 0x7E &&
                     escaped.find(static_cast<char>(byte)) == std::string_view::npos;
  if (plain) {
    out += static_cast<char>(byte);
    return;
  }
  char escape[8];
  std::snprintf(escape, sizeof escape, "\\x%02X", byte);
  out += escape;
}

void appendShown(std::string& out, std::string_view text, std::string_view escaped) {
  for (const char c : text) appendShown(out, static_cast<unsigned char>(c), escaped);
}

}  // namespace

std::string quotedInput(std::string_view text) {
  std::string out = "\"";
  appendShown(out, text.substr(0, maxQuotedBytes), "\"\\");
  if (text.size() > maxQuotedBytes) out += "...";
  return out + "\"";
}

std::string quotedInputEnd(std::string_view text, char quote) {
  std::string out(1, quote);
  if (text.size() > maxQuotedBytes) {
    out += "...";
    text.remove_prefix(text.size() - maxQuotedBytes);
  }
  const char escaped[] = {quote, '\\'};
  appendShown(out, text, std::string_view(escaped, 2));
  return out + quote;
}

std::string inputExcerpt(std::string_view text) {
  std::string out;
  appendShown(out, text.substr(0, maxQuotedBytes), "");
  if (text.size() > maxQuotedBytes) out += "...";
  return out;
}

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  appendShown(out, text, "");
  return out;
}

std::string printableName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  std::size_t i = 0;
  while (i < name.size()) {
    const auto lead = static_cast<unsigned char>(name[i]);
    // The length and the smallest code point of a sequence by its lead
    // byte; longer forms of smaller code points are invalid.
    std::size_t length = 0;
    char32_t point = 0, least = 0;
    if (lead < 0x80) {
      length = 1, point = lead;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2, point = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3, point = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4, point = lead & 0x07, least = 0x10000;
    }
    bool valid = length > 0 && i + length <= name.size();
    for (std::size_t k = 1; valid && k < length; ++k) {
      const auto next = static_cast<unsigned char>(name[i + k]);
      valid = (next & 0xC0) == 0x80;
      point = (point << 6) | (next & 0x3F);
    }
    valid = valid && point >= least && point <= 0x10FFFF &&
            !(point >= 0xD800 && point <= 0xDFFF);
    const bool control = point < 0x20 || (point >= 0x7F && point < 0xA0);
    if (valid && !control) {
      out.append(name, i, length);
      i += length;
    } else {
      appendShown(out, lead, "");
      ++i;
    }
  }
  return out;
}

}  // namespace qv::exchange
