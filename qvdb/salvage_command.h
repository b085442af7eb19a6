#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace qv::qvdb {

struct SalvageOptions {
  std::string input;
  std::string output;          // the recovered database; empty: none
  std::string subscribersCsv;  // the intact subscribers as CSV; empty: none
};

// Adds `salvage` with its options to the program's command line.
CLI::App* defineSalvageCommand(CLI::App& program, SalvageOptions& options);

// Recovers what is intact into files (a database is no text for the
// standard output);  0 when nothing was lost, 1 when something was
// lost or could not be written, 2 when there is no output to write to.
int runSalvageCommand(const SalvageOptions& options, std::FILE* err);

}  // namespace qv::qvdb
