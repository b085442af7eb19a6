#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "host/safe_output.h"
#include "host/test_support.h"

namespace qv {
namespace {

using testing::readFile;
using testing::writeFile;

// A read-only database or listing is the user's way of keeping it: the
// create must fail and leave it, and no temporary file, behind.
TEST(ReplacementFileWindows, ReadOnlyTargetIsKept) {
  testing::ScratchDirectory scratch;
  ASSERT_FALSE(scratch.path().empty());
  const std::string target = scratch.at("SITE.QV2");
  writeFile(target, "kept");
  ASSERT_NE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY), 0);

  ReplacementFile file;
  EXPECT_EQ(file.create(target), statusFailed);
  EXPECT_TRUE(file.temporaryPath().empty());
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_EQ(readFile(target), "kept");
  EXPECT_EQ(scratch.entries(), std::vector<std::string>{"SITE.QV2"});
  SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
}  // namespace qv
