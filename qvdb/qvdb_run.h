#pragma once

#include <cstdio>
#include <span>

#include "qvdb/command_line.h"

namespace qv::qvdb {

// qvdb's commands, in the order of its help.
std::span<const CommandSpec* const> qvdbCommands();

// One run of qvdb: parses the command line and runs the command it names.
// Data goes to out, every message to err. Returns the exit status: 0 on
// success, 1 for bad data or a failed read or write, 2 for a wrong command
// line.
int runQvdb(int argc, char** argv, std::FILE* out, std::FILE* err);

}  // namespace qv::qvdb
