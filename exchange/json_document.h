#pragma once

#include <string>
#include <string_view>

#include "db/database.h"
#include "db/status.h"
#include "exchange/diagnostics.h"
#include "exchange/json_text.h"

namespace qv::exchange {

// The whole database as one JSON document (described by
// exchange/qvdb-database.schema.json):
//
//   { "format": "QV-420 database", "formatVersion": 1,
//     "configuration": {...}, "profiles": [...], "subscribers": [...] }
//
// Every field has a readable name and form. Where a field's bytes would not
// come back from the readable form, a member named after it with "Raw"
// appended holds the raw value, and the importer takes that and requires the
// readable one to agree with it. So an import of an export gives back the
// same tables, and an edit of one of the two is never silently dropped.
inline constexpr const char* documentFormat = "QV-420 database";
// Raised whenever a member changes meaning or a required one is added; the
// importer refuses versions it does not know.
inline constexpr int documentFormatVersion = 1;

Json documentOf(const DatabaseTables& tables);

// The document as text, two blanks an indent level, ending in a line feed.
std::string exportJson(const DatabaseTables& tables);

// What an import may change of the document, on request (qvdb import
// --seal, --sort): a hand-edited document is seldom sealed or in order.
struct JsonImportOptions {
  bool seal = false;  // set the checksum byte that seals the configuration block
  bool sort = false;  // put the subscribers in subscriberOrder
};

// Fills tables from a document, exactly as it stands (table order and the
// stored checksum byte included) unless options ask otherwise. tables must
// be a fresh DatabaseTables. Problems go to diagnostics with their
// positions in text; anything `qvdb check` would report about the result is
// a warning, and the warnings of an unsealed block and of an unsorted table
// say how to mend them. Returns -1 when there was an error; tables are then
// unspecified.
[[nodiscard]] Status importJson(std::string_view text, DatabaseTables& tables,
                                Diagnostics& diagnostics,
                                const JsonImportOptions& options = {});

}  // namespace qv::exchange
