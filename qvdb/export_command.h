#pragma once

#include <cstdio>

#include "qvdb/command_line.h"

namespace qv::qvdb {

// export FILE [--format json|csv] [--table TABLE] [-o OUT]
extern const CommandSpec exportCommand;

// Writes the database as JSON or one table as CSV; 0 on success, 1 when the
// file does not read (with the reason check gives first) or a write fails,
// 2 for --table with --format json.
int runExportCommand(const Arguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
