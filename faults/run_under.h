#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/run_program.h"

namespace qv::testing {

// How a program is started for a fault test.
struct Conditions {
  std::string workDir;
  // RLIMIT_FSIZE in bytes, with SIGXFSZ ignored: a write past it fails with
  // EFBIG as on a full disk instead of killing the program.
  std::optional<rlim_t> fileSizeLimit;
  // Start with descriptors 0, 1 and 2 closed; nothing is collected then.
  bool standardStreamsClosed = false;
  // Runs the program under another one, such as strace with its options.
  std::vector<std::string> wrapper;
  // NAME=value settings added to the environment.
  std::vector<std::string> environment;
};

// Runs program with args under the given conditions and collects both output
// streams and the exit status, as runProgram does.
inline ProgramResult runUnder(const Conditions& conditions,
                              const std::string& program,
                              const std::vector<std::string>& args) {
  int out[2], err[2];
  if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid < 0) std::abort();
  if (pid == 0) {
    if (conditions.standardStreamsClosed) {
      ::close(0);
      ::close(1);
      ::close(2);
    } else {
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
    }
    if (conditions.fileSizeLimit) {
      ::signal(SIGXFSZ, SIG_IGN);  // stays ignored across exec
      const rlimit limit{*conditions.fileSizeLimit, *conditions.fileSizeLimit};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    for (const std::string& setting : conditions.environment)
      ::putenv(const_cast<char*>(setting.c_str()));
    if (::chdir(conditions.workDir.c_str()) != 0) ::_exit(127);
    std::vector<char*> argv;
    for (const std::string& arg : conditions.wrapper)
      argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  ProgramResult result;
  result.standardOutput = detail::drain(out[0]);
  result.standardError = detail::drain(err[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

}  // namespace qv::testing
