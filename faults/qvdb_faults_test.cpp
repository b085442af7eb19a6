// qvdb on a failing disk and with closed standard streams. Started with its
// standard streams closed, data meant for the standard output is reported as
// not written (exit status 1), never dropped with status 0; data for -o is
// written, and no message lands in it. A full disk, a name as long as the
// file system takes and a directory closed to the user each get the answer
// a user needs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "db/database.h"
#include "testsupport/database_file_bytes.h"
#include "testsupport/file_contents.h"
#include "testsupport/process_settings.h"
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

// The small database in a fresh directory, and its export.
class QvdbOutputFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    auto database = std::make_unique<Database>();
    testing::fillSmallDatabase(database->tables);
    testing::writeFileBytes(dir.file("SITE.QV2"), testing::fileBytesOf(*database));
    const testing::ProgramResult run =
        testing::runProgram(QVDB_PROGRAM, {"export", "SITE.QV2"}, dir.path().string());
    ASSERT_EQ(run.exitStatus, 0) << run.standardError;
    exported = run.standardOutput;
  }

  testing::Conditions conditions() const {
    testing::Conditions conditions;
    conditions.workDir = dir.path().string();
    return conditions;
  }

  testing::TempDir dir;
  std::string exported;
  const std::string earlier = "earlier\n";
};

// A file-size limit met anywhere in the export is a failed write, reported
// as one, with the earlier file kept and no temporary file left; the limit's
// signal is left at its default action, as a shell leaves it.
TEST_F(QvdbOutputFaults, FileSizeLimitIsAFailedWrite) {
  for (const rlim_t limit : {rlim_t{0}, rlim_t{1}, rlim_t{exported.size() / 2},
                             rlim_t{exported.size() - 1}}) {
    SCOPED_TRACE(limit);
    testing::writeFileText(dir.file("OUT.json"), earlier);
    testing::Conditions limited = conditions();
    limited.fileSizeLimit = limit;
    const testing::ProgramResult result = testing::runUnder(
        limited, QVDB_PROGRAM, {"export", "SITE.QV2", "-o", "OUT.json"});
    EXPECT_EQ(result.endingSignal, 0);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, "qvdb: OUT.json: cannot write the file\n");
    EXPECT_EQ(testing::readFileText(dir.file("OUT.json")), earlier);
    EXPECT_EQ(dir.entries(), (Strings{"OUT.json", "SITE.QV2"}));
  }
}

// The same for data on a standard output that the shell sent to a file.
TEST_F(QvdbOutputFaults, FileSizeLimitOnARedirectedStandardOutput) {
  testing::Conditions limited = conditions();
  limited.fileSizeLimit = exported.size() / 2;
  limited.wrapper = {"sh", "-c", "exec \"$0\" \"$@\" >OUT.json"};
  const testing::ProgramResult result =
      testing::runUnder(limited, QVDB_PROGRAM, {"export", "SITE.QV2"});
  EXPECT_EQ(result.endingSignal, 0);
  EXPECT_EQ(result.exitStatus, 1);
  EXPECT_EQ(result.standardError, "qvdb: -: cannot write to the standard output\n");
}

// Names up to the file system's limit (255 bytes here) are written and
// replaced; one byte more is refused.
TEST_F(QvdbOutputFaults, NamesAsLongAsTheFileSystemTakes) {
  for (const std::size_t length : {249u, 250u, 254u, 255u}) {
    const std::string name(length, 'n');
    for (const bool existed : {false, true}) {
      SCOPED_TRACE(std::to_string(length) + (existed ? ", replaced" : ", new"));
      const testing::ProgramResult result = testing::runProgram(
          QVDB_PROGRAM, {"export", "SITE.QV2", "-o", name}, dir.path().string());
      EXPECT_EQ(result.exitStatus, 0);
      EXPECT_EQ(result.standardError, "");
      EXPECT_EQ(testing::readFileText(dir.file(name)), exported);
      EXPECT_EQ(dir.entries(), (Strings{"SITE.QV2", name}));
    }
    std::filesystem::remove(dir.file(name));
  }
  const std::string tooLong(256, 'n');
  const testing::ProgramResult refused = testing::runProgram(
      QVDB_PROGRAM, {"export", "SITE.QV2", "-o", tooLong}, dir.path().string());
  EXPECT_EQ(refused.exitStatus, 1);
  EXPECT_EQ(dir.entries(), Strings{"SITE.QV2"});
}

// A file the user may write in a directory the user may not write into:
// the shell's > could write over it, a replacement cannot create its new
// file beside it, and the message says so.
TEST_F(QvdbOutputFaults, DirectoryClosedToTheUserIsNamed) {
  if (::geteuid() != 0) GTEST_SKIP() << "running as another user needs root";
  testing::writeFileText(dir.file("OUT.json"), earlier);
  ASSERT_EQ(::chmod(dir.file("OUT.json").c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  testing::Conditions asOther = conditions();
  asOther.wrapper = {"setpriv", "--reuid=" + std::to_string(testing::otherUser),
                     "--regid=" + std::to_string(testing::otherGroup),
                     "--clear-groups"};
  const std::string outside = dir.file("OUT.json");
  const struct {
    std::string path;
    std::string message;
  } cases[] = {
      {"OUT.json", "qvdb: OUT.json: cannot create a temporary file in .\n"},
      {outside, "qvdb: " + outside + ": cannot create a temporary file in " +
                    dir.path().string() + "\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const testing::ProgramResult result = testing::runUnder(
        asOther, QVDB_PROGRAM, {"export", "SITE.QV2", "-o", c.path});
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(result.standardError, c.message);
    EXPECT_EQ(testing::readFileText(dir.file("OUT.json")), earlier);
    EXPECT_EQ(dir.entries(), (Strings{"OUT.json", "SITE.QV2"}));
  }
}

}  // namespace
}  // namespace qv
