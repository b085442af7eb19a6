// Structure-aware mutation for the CSV importer (input: the table byte, then
// the table). Blind byte mutation breaks the quoting or the header row of
// nearly every input it makes; this splits the table into rows and cells,
// changes one cell, one row or one column, and writes the table again with
// the quoting a spreadsheet uses. An input that has no rows, or a result
// that does not fit, goes to the engine's own byte mutation.

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/structure_mutation.h"

namespace {

using Row = std::vector<std::string>;

// Splits text into rows of cells: commas between cells, double quotes
// around a cell that holds commas, quotes or line ends. Good enough to
// mutate with: the importer's own reader decides what the result means.
std::vector<Row> splitTable(std::string_view text, bool& crlf) {
  std::vector<Row> rows;
  Row row;
  std::string cell;
  bool quoted = false;
  crlf = text.find("\r\n") != std::string_view::npos;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        cell += c;
      }
    } else if (c == '"' && cell.empty()) {
      quoted = true;
    } else if (c == ',') {
      row.push_back(std::move(cell));
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      row.push_back(std::move(cell));
      cell.clear();
      rows.push_back(std::move(row));
      row.clear();
    } else {
      cell += c;
    }
  }
  if (!cell.empty() || !row.empty()) {
    row.push_back(std::move(cell));
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string joinTable(const std::vector<Row>& rows, bool crlf) {
  std::string text;
  for (const Row& row : rows) {
    for (std::size_t i = 0; i < row.size(); ++i) {
      if (i > 0) text += ',';
      const std::string& cell = row[i];
      if (cell.find_first_of(",\"\r\n") == std::string::npos) {
        text += cell;
        continue;
      }
      text += '"';
      for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    text += crlf ? "\r\n" : "\n";
  }
  return text;
}

// Cell values at the edges of what the columns take, in the forms the
// exporter writes and the raw forms.
const char* const cells[] = {
    "",       "0",        "1",       "-1",        "255",     "256",      "65535",
    "65536",  "4096",     "111110",  "111111",    "#0",      "#111111",  "#-5",
    "=\"0042\"", "=\"\"", "0042",    "00000",     "99999",   "yes",      "no",
    "Yes",    "YES",      "Half-Duplex", "Full-Duplex", "Group", "3",    "Off",
    "Mode 1", "Mode 4",   "5",       "restricted", "override", "#0123456789ABCDEF",
    "#FFFFFFFFFFFFFFFF",  "12*#",    "1e26",      "=1+1",    "@SUM(A1)", " 7 ",
    "\x1b]0;title\x07",   "a\nb",    "\xc3\xa9",  "\xff\xfe"};

}  // namespace

extern "C" std::size_t LLVMFuzzerCustomMutator(std::uint8_t* data, std::size_t size,
                                               std::size_t maxSize, unsigned int seed) {
  std::mt19937 random(seed);
  if (size < 2 || maxSize < 2 || random() % 8 == 0) return LLVMFuzzerMutate(data, size, maxSize);
  bool crlf = false;
  std::vector<Row> rows =
      splitTable(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1), crlf);
  if (rows.empty()) return LLVMFuzzerMutate(data, size, maxSize);
  std::uint8_t table = data[0];

  Row& row = rows[random() % rows.size()];
  if (row.empty()) row.emplace_back();
  const std::size_t column = random() % row.size();
  switch (random() % 10) {
    case 0:  // another row like this one, towards a full table
      rows.push_back(row);
      break;
    case 1:
      if (rows.size() > 1) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(&row - rows.data()));
      break;
    case 2:  // a column left out, or given twice
      for (Row& r : rows)
        if (column < r.size()) r.erase(r.begin() + static_cast<std::ptrdiff_t>(column));
      break;
    case 3:
      for (Row& r : rows)
        if (column < r.size()) r.push_back(r[column]);
      break;
    case 4:
      row.emplace_back(cells[random() % std::size(cells)]);
      break;
    case 5:
      table = static_cast<std::uint8_t>(table + 1);
      break;
    case 6:
    case 7:
      row[column] = cells[random() % std::size(cells)];
      break;
    default:
      row[column] = qv::fuzz::mutatedText(row[column], 64);
      break;
  }

  const std::string out = joinTable(rows, crlf);
  if (out.size() + 1 > maxSize) return LLVMFuzzerMutate(data, size, maxSize);
  data[0] = table;
  std::memcpy(data + 1, out.data(), out.size());
  return out.size() + 1;
}
