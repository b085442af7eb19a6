#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "exchange/diagnostics.h"

namespace qv::exchange {

// Comma-separated values as RFC 4180 has them: records end in CR LF, a field
// that holds the separator, a quote, CR or LF is quoted whole, and a quote
// inside it is doubled.

// Appends one record of fields, CR LF at its end.
void appendCsvRecord(std::string& out, const std::vector<std::string>& fields);

struct CsvField {
  std::string text;       // unquoted, doubled quotes made single
  TextPosition position;  // of its first character, the opening quote if any
};

struct CsvRecord {
  std::vector<CsvField> fields;
  TextPosition position;  // of the record's start
};

// Reads every record of text as spreadsheets write them: a UTF-8
// byte-order mark is skipped, lines end in CR LF or LF, the separator is a
// semicolon when the first line holds more semicolons than commas outside
// quotes, and empty lines are passed over. Quotes out of place are errors
// in diagnostics, one for each record they spoil; that record is left out
// and reading goes on with the next line.
std::vector<CsvRecord> readCsv(std::string_view text, Diagnostics& diagnostics);

}  // namespace qv::exchange
