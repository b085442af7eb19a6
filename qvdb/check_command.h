#pragma once

#include <cstdio>
#include <string>

namespace CLI {
class App;
}

namespace qv::qvdb {

struct CheckOptions {
  std::string input;
  std::string output;  // empty: standard output
  bool json = false;
};

// Adds `check` with its options to the program's command line.
CLI::App* defineCheckCommand(CLI::App& program, CheckOptions& options);

// Reports on the file; 0 when it reads and nothing is found, else 1.
int runCheckCommand(const CheckOptions& options, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
