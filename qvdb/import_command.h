#pragma once

#include <cstdio>

#include "qvdb/command_line.h"

namespace qv::qvdb {

// import DOCUMENT -o FILE, or import with CSV tables -o FILE
extern const CommandSpec importCommand;

// Writes the database that the JSON document or the CSV tables describe;
// 0 when written, 1 when an input is bad (every problem reported with its
// file, line and column; nothing written) or a read or write fails, 2 for
// a wrong command line.
int runImportCommand(const Arguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
