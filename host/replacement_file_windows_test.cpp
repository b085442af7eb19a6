#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/replacement_file.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::readFileText;
using testing::writeFileText;

// A read-only database or listing is the user's way of keeping it: the
// create must fail and leave it, and no temporary file, behind.
TEST(ReplacementFileWindows, ReadOnlyTargetIsKept) {
  testing::TempDir scratch;
  const std::string target = scratch.file("SITE.QV2");
  writeFileText(target, "kept");
  ASSERT_NE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY), 0);

  ReplacementFile file;
  EXPECT_EQ(file.create(target), statusFailed);
  EXPECT_TRUE(file.temporaryPath().empty());
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_EQ(readFileText(target), "kept");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"SITE.QV2"});
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Ctrl+C, Ctrl+Break and the closing of the console window in the middle
// of a write remove the pending file and keep the earlier one, and the run
// ends with the status that the same event gives a run with nothing
// pending (STATUS_CONTROL_C_EXIT on Windows; Wine's default handler ends
// with 0).
TEST(ReplacementFileWindows, ConsoleEventRemovesThePendingFile) {
  const struct {
    const char* name;
    DWORD event;
  } cases[] = {
      {"Ctrl+C", CTRL_C_EVENT},
      {"Ctrl+Break", CTRL_BREAK_EVENT},
      {"console window closed", CTRL_CLOSE_EVENT},
  };
  for (const auto& [name, event] : cases) {
    SCOPED_TRACE(name);
    testing::TempDir scratch;
    const std::string target = scratch.file("SITE.QV2");
    writeFileText(target, "kept");
    const std::vector<std::string> nothingPending = {"-", std::to_string(event)};
    const std::vector<std::string> pending = {target, std::to_string(event)};

    const testing::ProgramResult plain = testing::runProgram(
        QV_CONSOLE_EVENT_PROBE, nothingPending, scratch.path().string());
    ASSERT_NE(plain.exitStatus, 3) << "the probe could not deliver the event";
    ASSERT_NE(plain.exitStatus, 2) << "the event did not end the run";

    const testing::ProgramResult interrupted = testing::runProgram(
        QV_CONSOLE_EVENT_PROBE, pending, scratch.path().string());
    EXPECT_EQ(interrupted.exitStatus, plain.exitStatus);
    EXPECT_EQ(scratch.entries(), std::vector<std::string>{"SITE.QV2"});
    EXPECT_EQ(readFileText(target), "kept");
  }
}

}  // namespace
}  // namespace qv
