#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace qv::qvdb {

struct ExportOptions {
  std::string input;
  std::string format = "json";       // json or csv
  std::string table;                 // csv: subscribers, profiles or prefixes
  std::string output;                // empty: standard output
};

// Adds `export` with its options to the program's command line.
CLI::App* defineExportCommand(CLI::App& program, ExportOptions& options);

// Writes the database as JSON or one table as CSV; 0 on success, 1 when the
// file does not read (with the reason check gives first) or a write fails.
int runExportCommand(const ExportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
