#pragma once

#include <cstdio>

#include "qvdb/command_line.h"

namespace qv::qvdb {

// check FILE [--json] [-o REPORT]
extern const CommandSpec checkCommand;

// Reports on the file; 0 when it reads and nothing is found, else 1.
int runCheckCommand(const Arguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
