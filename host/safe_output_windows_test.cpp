#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/safe_output.h"
#include "testsupport/file_contents.h"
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

}  // namespace
}  // namespace qv
