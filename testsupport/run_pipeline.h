#pragma once

// Programs run as a shell runs "a | b | c < input": each one's standard
// output is the next one's standard input, through a real pipe.

#include <string>
#include <thread>
#include <vector>

#include "testsupport/run_program.h"

#ifndef _WIN32
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace qv::testing {

struct PipelineStage {
  std::string program;
  std::vector<std::string> args;
};

// Runs the stages in workDir, the first reading inputFile (a path; empty:
// an empty input). Returns one result per stage: each its exit status and
// standard error, the last one also its standard output. Windows reads
// those two as text, as runProgram does; the bytes in the pipes are the
// programs' own.
inline std::vector<ProgramResult> runPipeline(const std::vector<PipelineStage>& stages,
                                              const std::string& workDir,
                                              const std::string& inputFile = "") {
  std::vector<ProgramResult> results(stages.size());
  std::vector<std::thread> readers;
#ifdef _WIN32
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE input = ::CreateFileA(inputFile.empty() ? "NUL" : inputFile.c_str(), GENERIC_READ,
                               FILE_SHARE_READ, &inherit, OPEN_EXISTING, 0, nullptr);
  if (input == INVALID_HANDLE_VALUE) std::abort();
  std::vector<HANDLE> processes;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    const detail::ChildPipes pipes = detail::childPipes();
    const HANDLE outRead = pipes.outRead, outWrite = pipes.outWrite;
    const HANDLE errRead = pipes.errRead, errWrite = pipes.errWrite;
    const std::string application = std::filesystem::absolute(stages[i].program).string();
    std::string commandLine = detail::commandLineOf(application, stages[i].args);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = input;
    startup.hStdOutput = outWrite;
    startup.hStdError = errWrite;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(application.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0,
                          nullptr, workDir.c_str(), &startup, &process))
      std::abort();
    ::CloseHandle(process.hThread);
    processes.push_back(process.hProcess);
    ::CloseHandle(input);
    ::CloseHandle(outWrite);
    ::CloseHandle(errWrite);
    // The next stage reads this one's output; the last one's is collected.
    ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT);
    input = outRead;
    readers.emplace_back([&results, i, errRead] { results[i].standardError = detail::drain(errRead); });
  }
  ::SetHandleInformation(input, HANDLE_FLAG_INHERIT, 0);
  results.back().standardOutput = detail::drain(input);
  for (std::thread& reader : readers) reader.join();
  for (std::size_t i = 0; i < processes.size(); ++i) {
    ::WaitForSingleObject(processes[i], INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(processes[i], &code);
    ::CloseHandle(processes[i]);
    results[i].exitStatus = static_cast<int>(code);
  }
#else
  int input = ::open(inputFile.empty() ? "/dev/null" : inputFile.c_str(), O_RDONLY | O_CLOEXEC);
  if (input < 0) std::abort();
  std::vector<pid_t> pids;
  for (std::size_t i = 0; i < stages.size(); ++i) {
    int out[2], err[2];
    if (::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) std::abort();
    const pid_t pid = ::fork();
    if (pid < 0) std::abort();
    if (pid == 0) {
      ::dup2(input, 0);
      ::dup2(out[1], 1);
      ::dup2(err[1], 2);
      if (::chdir(workDir.c_str()) != 0) ::_exit(127);
      std::vector<char*> argv{const_cast<char*>(stages[i].program.c_str())};
      for (const std::string& arg : stages[i].args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    pids.push_back(pid);
    ::close(input);
    ::close(out[1]);
    ::close(err[1]);
    input = out[0];
    readers.emplace_back([&results, i, fd = err[0]] { results[i].standardError = detail::drain(fd); });
  }
  results.back().standardOutput = detail::drain(input);
  for (std::thread& reader : readers) reader.join();
  for (std::size_t i = 0; i < pids.size(); ++i) {
    int status = 0;
    ::waitpid(pids[i], &status, 0);
    results[i].exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (WIFSIGNALED(status)) results[i].endingSignal = WTERMSIG(status);
  }
#endif
  return results;
}

}  // namespace qv::testing
