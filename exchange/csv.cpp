#include "exchange/csv.h"

namespace qv::exchange {

namespace {

bool needsQuotes(std::string_view field) {
  return field.find_first_of(",;\"\r\n") != std::string_view::npos;
}

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The separator the first line uses; quoted parts do not count.
char separatorOf(std::string_view text) {
  int commas = 0, semicolons = 0;
  bool inQuotes = false;
  for (const char c : text) {
    if (c == '"') inQuotes = !inQuotes;
    else if (!inQuotes && (c == '\n' || c == '\r')) break;
    else if (!inQuotes && c == ',') ++commas;
    else if (!inQuotes && c == ';') ++semicolons;
  }
  return semicolons > commas ? ';' : ',';
}

// Reads records from text one character at a time, keeping the line and
// column of where it is.
class CsvScanner {
 public:
  CsvScanner(std::string_view text, std::size_t start, Diagnostics& diagnostics)
      : text_(text), at_(start), diagnostics_(diagnostics),
        separator_(separatorOf(text.substr(start))) {
    // A byte-order mark is no character an editor shows.
    (void)start;
  }

  // The next record; false at the end of the text.
  bool next(CsvRecord& record, bool& spoiled) {
    while (at_ < text_.size()) {
      record.fields.clear();
      record.position = position_;
      spoiled = false;
      if (atLineEnd()) {  // an empty line
        skipLineEnd();
        continue;
      }
      for (;;) {
        CsvField field;
        field.position = position_;
        if (!readField(field.text)) {
          spoiled = true;
          skipRestOfLine();
          return true;
        }
        record.fields.push_back(std::move(field));
        if (at_ < text_.size() && text_[at_] == separator_) {
          advance();
          continue;
        }
        skipLineEnd();
        return true;
      }
    }
    return false;
  }

 private:
  bool atLineEnd() const {
    return at_ >= text_.size() || text_[at_] == '\n' ||
           (text_[at_] == '\r' && at_ + 1 < text_.size() && text_[at_ + 1] == '\n') ||
           (text_[at_] == '\r' && at_ + 1 == text_.size());
  }
  void advance() {
    const auto byte = static_cast<unsigned char>(text_[at_++]);
    if (byte == '\n') {
      ++position_.line;
      position_.column = 1;
    } else if ((byte & 0xC0) != 0x80) {
      ++position_.column;
    }
  }
  void skipLineEnd() {
    if (at_ < text_.size() && text_[at_] == '\r') advance();
    if (at_ < text_.size() && text_[at_] == '\n') advance();
  }
  void skipRestOfLine() {
    while (!atLineEnd()) advance();
    skipLineEnd();
  }

  bool readField(std::string& out) {
    if (at_ < text_.size() && text_[at_] == '"') return readQuoted(out);
    // ="0042", the form that keeps a spreadsheet from taking digits for a
    // number, as people type it: unquoted, its quotes taken as they stand.
    if (text_.substr(at_, 2) == "=\"") {
      const std::size_t close = text_.find('"', at_ + 2);
      if (close != std::string_view::npos) {
        const std::size_t after = close + 1;
        const bool ends = after == text_.size() || text_[after] == separator_ ||
                          text_[after] == '\n' || text_[after] == '\r';
        if (ends && text_.substr(at_, after - at_).find_first_of("\r\n") ==
                        std::string_view::npos) {
          while (at_ < after) {
            out += text_[at_];
            advance();
          }
          return true;
        }
      }
    }
    while (!atLineEnd() && text_[at_] != separator_) {
      if (text_[at_] == '"') {
        diagnostics_.error(position_,
                           "a quote inside an unquoted field; quote the whole"
                           " field and double the quotes inside it");
        return false;
      }
      out += text_[at_];
      advance();
    }
    return true;
  }

  bool readQuoted(std::string& out) {
    const TextPosition opening = position_;
    advance();
    for (;;) {
      if (at_ >= text_.size()) {
        diagnostics_.error(opening, "a quoted field that is not closed before"
                                    " the end of the file");
        return false;
      }
      if (text_[at_] == '"') {
        advance();
        if (at_ < text_.size() && text_[at_] == '"') {
          out += '"';
          advance();
          continue;
        }
        if (!atLineEnd() && text_[at_] != separator_) {
          diagnostics_.error(position_, "a character after the closing quote of"
                                        " a field; double a quote that belongs"
                                        " to the text");
          return false;
        }
        return true;
      }
      // Line breaks inside quotes belong to the field, CR LF as it stands.
      out += text_[at_];
      advance();
    }
  }

  std::string_view text_;
  std::size_t at_;
  Diagnostics& diagnostics_;
  char separator_;
  TextPosition position_;
};

}  // namespace

void appendCsvRecord(std::string& out, const std::vector<std::string>& fields) {
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out += ',';
    const std::string& field = fields[i];
    if (!needsQuotes(field)) {
      out += field;
      continue;
    }
    out += '"';
    for (const char c : field) {
      if (c == '"') out += '"';
      out += c;
    }
    out += '"';
  }
  out += "\r\n";
}

std::vector<CsvRecord> readCsv(std::string_view text, Diagnostics& diagnostics) {
  const std::size_t start = text.substr(0, 3) == byteOrderMark ? 3 : 0;
  CsvScanner scanner(text, start, diagnostics);
  std::vector<CsvRecord> records;
  CsvRecord record;
  bool spoiled = false;
  while (scanner.next(record, spoiled))
    if (!spoiled) records.push_back(record);
  return records;
}

}  // namespace qv::exchange
