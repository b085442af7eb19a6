// qvdb started with its standard streams closed: data meant for the
// standard output is reported as not written (exit status 1), never
// dropped with status 0; data for -o is written, and no message lands in it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/run_program.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using Strings = std::vector<std::string>;

TEST(QvdbStandardStreamsClosed, DataForTheStandardOutputIsNotReportedWritten) {
  testing::TempDir dir;
  auto database = std::make_unique<Database>();
  testing::fillSmallDatabase(database->tables);
  testing::writeFileBytes(dir.file("SITE.QV2"), testing::fileBytesOf(*database));
  const testing::ProgramResult open =
      testing::runProgram(QVDB_PROGRAM, {"export", "SITE.QV2"}, dir.path().string());
  ASSERT_EQ(open.exitStatus, 0) << open.standardError;

  struct Case {
    Strings args;
    int status;
  } cases[] = {
      {{"export", "SITE.QV2"}, 1},
      {{"export", "--format", "csv", "SITE.QV2"}, 1},
      {{"check", "SITE.QV2"}, 1},
      {{"--help"}, 1},
      {{"export", "SITE.QV2", "-o", "OUT.json"}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    testing::Conditions closed;
    closed.workDir = dir.path().string();
    closed.standardStreamsClosed = true;
    EXPECT_EQ(testing::runUnder(closed, QVDB_PROGRAM, c.args).exitStatus, c.status);
  }
  EXPECT_EQ(testing::readFileText(dir.file("OUT.json")), open.standardOutput);
}

}  // namespace
}  // namespace qv
