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

}  // namespace qv::exchange
