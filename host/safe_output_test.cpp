/*
 * Drives ReplacementFile through create, write, commit, discard and destruction in a scratch
 * directory on the real file system. The outcome is read from outside the class: the bytes at the
 * target show which version survived, and the directory listing shows whether a temporary file was
 * left behind. Tests that need symbolic links, a file size limit or a umask are built only off
 * Windows.
 */
#include "host/safe_output.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/test_support.h"

namespace qv {
namespace {

using testing::readFile;
using testing::writeFile;
using Names = std::vector<std::string>;

class ReplacementFileTest : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps the test body from running, so no test works with names built
  // on an empty scratch path.
  void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

  // Writes bytes to the pending temporary file as a caller would: by name,
  // through its own stream. Returns whether the stream's close succeeded.
  static bool writeThroughStream(const ReplacementFile& file,
                                 const std::string& bytes) {
    // Truncating keeps the same file, so the descriptor that ReplacementFile holds open still
    // refers to it and commit() flushes these bytes.
    std::ofstream stream(file.temporaryPath(),
                         std::ios::binary | std::ios::trunc);
    stream.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    stream.close();
    // Read only after close(), which writes out buffered bytes and sets failbit on failure; a
    // failed open or write also still shows here.
    return stream.good();
  }

  // Declared before target, whose initializer calls scratch.at().
  testing::ScratchDirectory scratch;
  const std::string target = scratch.at("SITE.QV2");
  const std::string earlier = "earlier database bytes";
};

TEST_F(ReplacementFileTest, CommitReplacesTheEarlierFile) {
  writeFile(target, earlier);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  // rfind() with position 0 can match only at the very start, which makes this a prefix check.
  EXPECT_EQ(file.temporaryPath().rfind(target + ".", 0), 0u)
      << file.temporaryPath();
  // The suffix is a dot and six characters, so the 8 bytes of SITE.QV2 become 15.
  EXPECT_EQ(file.temporaryPath().size(), target.size() + 7);
  ASSERT_TRUE(writeThroughStream(file, "new"));
  EXPECT_EQ(readFile(target), earlier) << "replaced before the commit";

  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
  EXPECT_TRUE(file.temporaryPath().empty());
}

TEST_F(ReplacementFileTest, CommitCreatesAMissingTarget) {
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_TRUE(writeThroughStream(file, "new"));
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

#ifndef _WIN32
TEST_F(ReplacementFileTest, LinkAtTheTargetIsReplacedNotFollowed) {
  writeFile(scratch.at("elsewhere"), earlier);
  // The link text is relative to the link's own directory, so it leads to the file written above.
  ASSERT_EQ(symlink("elsewhere", target.c_str()), 0);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_TRUE(writeThroughStream(file, "new"));
  ASSERT_EQ(file.commit(), statusOk);
  struct stat status;
  // lstat() looks at the name itself; stat() would report a regular file even if the link were
  // still there.
  ASSERT_EQ(lstat(target.c_str(), &status), 0);
  EXPECT_TRUE(S_ISREG(status.st_mode));
  EXPECT_EQ(readFile(target), "new");
  EXPECT_EQ(readFile(scratch.at("elsewhere")), earlier);
}

#endif

TEST_F(ReplacementFileTest, TwoPendingFilesGetTheirOwnNames) {
  ReplacementFile first;
  ReplacementFile second;
  ASSERT_EQ(first.create(target), statusOk);
  ASSERT_EQ(second.create(target), statusOk);
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  // The target was never written, so the two entries are the two temporary files.
  EXPECT_EQ(scratch.entries().size(), 2u);
}

TEST_F(ReplacementFileTest, UncommittedFileLeavesTheEarlierOneAlone) {
  writeFile(target, earlier);
  {
    // Dropped without a commit: the end of the block runs the destructor, which discards.
    ReplacementFile dropped;
    ASSERT_EQ(dropped.create(target), statusOk);
    ASSERT_TRUE(writeThroughStream(dropped, "new"));
  }
  ReplacementFile discarded;
  ASSERT_EQ(discarded.create(target), statusOk);
  ASSERT_TRUE(writeThroughStream(discarded, "new"));
  discarded.discard();
  // discard() reset the descriptor to -1, so commit() fails before it reaches the rename.
  EXPECT_EQ(discarded.commit(), statusFailed);

  EXPECT_EQ(readFile(target), earlier);
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

#ifndef _WIN32
TEST_F(ReplacementFileTest, FullDiskKeepsTheEarlierFile) {
  writeFile(target, earlier);
  {
    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    bool closed = true;
    {
      const testing::FileSizeLimit limit(4096);
      // 65536 bytes are sixteen times the limit, so the write cannot complete; the block confines
      // the limit to this step.
      closed = writeThroughStream(file, std::string(65536, 'x'));
    }
    ASSERT_FALSE(closed) << "the size limit did not stop the write";
    // The caller saw its write fail and does not commit.
  }
  EXPECT_EQ(readFile(target), earlier);
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

#endif

TEST_F(ReplacementFileTest, DirectoryInTheWayFailsTheCommit) {
  ASSERT_TRUE(std::filesystem::create_directory(target));
  // A file inside lets the test show that the failed commit left the directory's contents alone
  // too.
  writeFile(target + "/inside", earlier);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_TRUE(writeThroughStream(file, "new"));
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_TRUE(file.temporaryPath().empty());

  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
  EXPECT_EQ(scratch.entries("SITE.QV2"), Names{"inside"});
  EXPECT_EQ(readFile(target + "/inside"), earlier);
}

TEST_F(ReplacementFileTest, MissingDirectoryFailsTheCreate) {
  ReplacementFile file;
  // The open fails with an error other than EEXIST, so create() gives up without trying further
  // names, and temporaryPath() stays empty because it is set only on success.
  EXPECT_EQ(file.create(scratch.at("NOWHERE/SITE.QV2")), statusFailed);
  EXPECT_TRUE(file.temporaryPath().empty());
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_EQ(file.create(""), statusFailed);
  EXPECT_TRUE(scratch.entries().empty());
}

#ifndef _WIN32
TEST_F(ReplacementFileTest, CommittedFileHasTheModeOfANewFile) {
  // 0666 less these masks gives 0644, 0640, 0666 and 0600.
  const mode_t masks[] = {022, 027, 0, 077};
  for (const mode_t mask : masks) {
    SCOPED_TRACE(mask);
    writeFile(target, earlier);
    // The earlier file's 0600 differs from the first three expected modes, so a mode carried over
    // from it would be noticed.
    ASSERT_EQ(chmod(target.c_str(), 0600), 0);
    // Set after the earlier file is written and before create(), because the umask takes effect
    // when the temporary file is opened.
    const testing::Umask umaskForTheRun(mask);
    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    ASSERT_TRUE(writeThroughStream(file, "new"));
    ASSERT_EQ(file.commit(), statusOk);
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~mask);
  }
}
#endif

}  // namespace
}  // namespace qv
