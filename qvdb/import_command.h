#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace qv::qvdb {

struct ImportOptions {
  std::string document;     // a JSON document, or
  std::string subscribers;  // CSV tables
  std::string profiles;
  std::string prefixes;
  std::string base;         // the database the CSV tables go into
  std::string output;
};

// Adds `import` with its options to the program's command line.
CLI::App* defineImportCommand(CLI::App& program, ImportOptions& options);

// Writes the database that the JSON document or the CSV tables describe;
// 0 when written, 1 when an input is bad (every problem reported with its
// file, line and column; nothing written) or a read or write fails.
int runImportCommand(const ImportOptions& options, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
