#pragma once

#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace qv::testing {

// One system call of a traced run that touched the work directory or a file
// in it.
struct FileCall {
  std::string syscall;  // as strace names it: openat, write, rename, ...
  int number = 0;       // 1-based among all the run's calls of that syscall
  int order = 0;        // 0-based position among all traced calls
  std::string path;     // the host path it touched
};

// Whether strace can trace a child here (it cannot in some containers).
bool straceWorks();

// Runs program under strace, tracing the given syscalls, and returns those
// of its calls that touched conditions.workDir or anything in it, in order.
std::vector<FileCall> traceFileCalls(const Conditions& conditions,
                                     const std::string& program,
                                     const std::vector<std::string>& args,
                                     const std::vector<std::string>& syscalls);

// A run in which one call failed with ENOSPC: the call itself only, or it
// and every later call of that syscall.
struct FailedCallRun {
  ProgramResult result;
  // All the program tried to write to descriptor 2, including writes that
  // failed because they were injected too.
  std::string messages;
};
FailedCallRun runWithFailingCall(const Conditions& conditions,
                                 const std::string& program,
                                 const std::vector<std::string>& args,
                                 const FileCall& call, bool fromThenOn);

// A sanitizer build's runtime probes memory with writes of its own and stops
// the program when such a write fails. A run that every later write failed
// can end that way; it then says nothing about the program.
bool sanitizerRuntimeStopped(const FailedCallRun& run);

}  // namespace qv::testing
