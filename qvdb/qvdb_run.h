#pragma once

#include <cstdio>

namespace qv::qvdb {

// One run of qvdb: parses the command line and runs the command it names.
// Data goes to out, every message to err. Returns the exit status: 0 on
// success, 1 for bad data or a failed read or write, 2 for a wrong command
// line.
int runQvdb(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
