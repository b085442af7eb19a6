#pragma once

#include <cstdio>

#include "qvdb/command_line.h"

namespace qv::qvdb {

// salvage FILE [-o RECOVERED] [--subscribers-csv CSV]
extern const CommandSpec salvageCommand;

// Recovers what is intact into the files named ("-" the standard output,
// but not for a database on a terminal); 0 when nothing was lost, 1 when
// something was lost or could not be written, 2 when there is no output to
// write to or both outputs name one.
int runSalvageCommand(const Arguments& arguments, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
