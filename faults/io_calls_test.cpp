// Both programs on full inputs read their input with one call and write
// their output with one: a database of 1100 subscribers or a listing of
// 4096 goes out whole, not in pieces of a buffer's size, and no read comes
// back for more.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "faults/syscall_trace.h"
#include "testsupport/database_images.h"
#include "testsupport/file_contents.h"
#include "testsupport/legacy_images.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

TEST(InputAndOutputCalls, OneReadOfTheInputAndOneWriteOfTheOutput) {
  if (!testing::straceWorks()) GTEST_SKIP() << "strace cannot trace here";
  testing::TempDir dir;
  const LegacyImage image = testing::fullLegacyImage();
  ASSERT_TRUE(testing::writeFileBytes(
      dir.file("FULL.410"), std::vector<std::uint8_t>(image.begin(), image.end())));
  auto database = std::make_unique<Database>();
  testing::fillFullDatabase(database->tables);
  ASSERT_EQ(testing::writeDatabaseFile(dir.file("SITE.QV2"), *database, false),
            statusOk);

  struct Case {
    const char* program;
    std::vector<std::string> args;
    const char* input;
    const char* output;  // the temporary file is named after it
  } cases[] = {
      {UPCONV_PROGRAM, {"FULL.410", "full"}, "FULL.410", "FULL.QV2"},
      {DBLIST_PROGRAM, {"site"}, "SITE.QV2", "SITE.TXT"},
  };
  testing::Conditions conditions;
  conditions.workDir = dir.path().string();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const auto calls = testing::traceFileCalls(conditions, c.program, c.args,
                                               {"read", "write"});
    const std::string input = dir.file(c.input);
    const std::string temporary = dir.file(c.output) + ".";
    int reads = 0, writes = 0;
    for (const testing::FileCall& call : calls) {
      if (call.syscall == "read" && call.path == input) ++reads;
      if (call.syscall == "write" && call.path.rfind(temporary, 0) == 0)
        ++writes;
    }
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(writes, 1);
  }
}

}  // namespace
}  // namespace qv
