#include "faults/failing_calls.h"

#include <cstdio>
#include <filesystem>

#include "faults/file_checks.h"
#include "faults/syscall_trace.h"

namespace qv::testing {

void failEachCallInTurn(const FileRun& run, const std::string& syscall) {
  namespace fs = std::filesystem;
  if (!straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  const std::string workDir = fs::canonical(run.conditions.workDir).string();
  const std::string inputPath = workDir + "/" + run.input;
  const auto onOutput = [&](const std::string& path) {
    return fs::path(path).parent_path() == workDir &&
           fs::path(path).filename().string().rfind(run.output, 0) == 0;
  };

  run.restore();
  int renameOrder = -1;
  std::vector<FileCall> calls;
  for (const FileCall& call : traceFileCalls(run.conditions, run.program,
                                             run.args, {syscall, "renameat"})) {
    if (call.syscall == "renameat") renameOrder = call.order;
    if (call.syscall == syscall) calls.push_back(call);
  }
  ASSERT_NE(renameOrder, -1) << "the output is never renamed into place";
  ASSERT_FALSE(calls.empty()) << "no " << syscall << " call on the files";
  std::printf("%zu %s calls on the files\n", calls.size(), syscall.c_str());
  bool closedBeforeRename = false;
  for (const FileCall& call : calls)
    closedBeforeRename |= call.syscall == "close" && onOutput(call.path) &&
                          call.order < renameOrder;
  const auto isWitness = [&](const FileCall& call) {
    return call.syscall == "close" && onOutput(call.path) &&
           call.order > renameOrder && closedBeforeRename;
  };

  for (const FileCall& call : calls) {
    const bool onInput = call.path == inputPath;
    const bool onDirectory = call.path == workDir;
    ASSERT_TRUE(onInput || onDirectory || onOutput(call.path))
        << "a call on another file: " << call.path;
    bool laterOutputCall = false;
    for (const FileCall& later : calls)
      laterOutputCall |= later.order > call.order && onOutput(later.path) &&
                         !isWitness(later);

    for (bool fromThenOn : {false, true}) {
      SCOPED_TRACE(syscall + " #" + std::to_string(call.number) + " on " +
                   call.path + (fromThenOn ? " and every later one" : ""));
      run.restore();
      const FailedCallRun failed = runWithFailingCall(
          run.conditions, run.program, run.args, call, fromThenOn);
      if (sanitizerRuntimeStopped(failed)) {
        std::printf("%s: the sanitizer runtime stopped\n", call.path.c_str());
        continue;
      }
      EXPECT_EQ(failed.result.standardOutput, "");
      EXPECT_EQ(entriesOf(run.conditions.workDir), run.entries);
      if (syscall != "write") {
        EXPECT_EQ(failed.result.standardError, failed.messages);
      }

      // Only closing a descriptor that was open for reading may fail
      // unnoticed: nothing it held can be lost. So may closing a second
      // descriptor on the output that is closed only after the rename, once
      // the one that wrote it was closed before.
      const bool harmless = syscall == "close" &&
                            (onInput || onDirectory || isWitness(call)) &&
                            !(fromThenOn && laterOutputCall);
      if (failed.result.exitStatus == 0) {
        EXPECT_TRUE(harmless) << "the failure passed unnoticed";
        EXPECT_EQ(failed.messages, run.succeeded);
        EXPECT_TRUE(run.holdsNew());
      } else {
        EXPECT_EQ(failed.result.exitStatus, 255);
        const bool inputFailure = onInput && syscall != "close";
        EXPECT_EQ(failed.messages,
                  inputFailure ? run.inputFailed : run.outputFailed);
        // A failure after the rename (the directory flush) leaves the new
        // file in place; before it, the earlier one.
        EXPECT_TRUE(call.order > renameOrder ? run.holdsNew()
                                             : run.holdsEarlier());
      }
    }
  }
}

}  // namespace qv::testing
