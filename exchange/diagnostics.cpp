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
  items_.push_back({source_, position, false, std::move(message)});
}

void Diagnostics::warning(TextPosition position, std::string message) {
  // Warnings share the bound: they matter less than the errors kept.
  if (items_.size() >= 2 * maxErrors) return;
  items_.push_back({source_, position, true, std::move(message)});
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

std::string quotedInput(std::string_view text) {
  constexpr std::size_t limit = 40;
  std::string out = "\"";
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i == limit) {
      out += "...";
      break;
    }
    const auto byte = static_cast<unsigned char>(text[i]);
    if (byte >= 0x20 && byte <= 0x7E && byte != '"' && byte != '\\') {
      out += static_cast<char>(byte);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\x%02X", byte);
      out += escape;
    }
  }
  return out + "\"";
}

}  // namespace qv::exchange
