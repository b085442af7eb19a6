#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace qv::testing {

// A run of a program that reads one file and replaces another in its work
// directory, and what it must leave behind when a call on them fails.
struct FileRun {
  Conditions conditions;
  std::string program;
  std::vector<std::string> args;
  std::string input;   // the file read, by name in the work directory
  std::string output;  // the file replaced; its temporary files begin so
  std::string succeeded;     // the messages of a complete run
  std::string inputFailed;   // ... of a run that could not read the input
  std::string outputFailed;  // ... of a run that could not write the output
  std::vector<std::string> entries;  // the directory after any run, sorted
  std::function<void()> restore;     // the files as before the run
  std::function<::testing::AssertionResult()> holdsNew;      // complete output
  std::function<::testing::AssertionResult()> holdsEarlier;  // output as it was
};

// Makes each call of syscall on the input, the output, its temporary file
// and the work directory fail with ENOSPC in turn, alone and together with
// every later call of that syscall, and checks each run: status 0 with the
// complete output only where the failure cannot lose data (closing a
// descriptor that was open for reading), else status -1 with the message of
// the side that failed, the earlier output kept (or the new one, once it
// was renamed into place) and no temporary file left.
void failEachCallInTurn(const FileRun& run, const std::string& syscall);

}  // namespace qv::testing
