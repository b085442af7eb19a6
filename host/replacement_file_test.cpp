#include "host/replacement_file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "testsupport/file_contents.h"
#include "testsupport/file_size_limit.h"
#include "testsupport/process_settings.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

using testing::readFileText;
using testing::writeFileText;
using Names = std::vector<std::string>;

class ReplacementFileTest : public ::testing::Test {
 protected:

  testing::TempDir scratch;
  const std::string target = scratch.file("SITE.QV2");
  const std::string earlier = "earlier database bytes";
};

Status writeText(ReplacementFile& file, const std::string& text) {
  return file.write(text.data(), text.size());
}

// The bytes of every write, in order, replace the earlier file only at the
// commit, whether there was an earlier file or not.
TEST_F(ReplacementFileTest, CommitPutsTheBytesWrittenInPlace) {
  for (const bool existed : {true, false}) {
    SCOPED_TRACE(existed ? "replaces" : "creates");
    std::filesystem::remove(target);
    if (existed) writeFileText(target, earlier);
    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    EXPECT_EQ(file.replacedPath(), target);
    EXPECT_EQ(file.temporaryPath().rfind(target + ".", 0), 0u)
        << file.temporaryPath();
    EXPECT_EQ(file.temporaryPath().size(), target.size() + 7);
    ASSERT_EQ(writeText(file, "new "), statusOk);
    ASSERT_EQ(writeText(file, ""), statusOk);
    ASSERT_EQ(writeText(file, std::string(100000, 'x')), statusOk);
    EXPECT_EQ(readFileText(target), existed ? earlier : "") << "replaced early";

    ASSERT_EQ(file.commit(), statusOk);
    EXPECT_EQ(readFileText(target), "new " + std::string(100000, 'x'));
    EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
    EXPECT_TRUE(file.temporaryPath().empty());
    EXPECT_EQ(file.commit(), statusFailed) << "nothing is pending any more";
    EXPECT_EQ(writeText(file, "late"), statusFailed);
  }
}

TEST_F(ReplacementFileTest, UncommittedFileLeavesTheEarlierOneAlone) {
  writeFileText(target, earlier);
  {
    ReplacementFile dropped;
    ASSERT_EQ(dropped.create(target), statusOk);
    ASSERT_EQ(writeText(dropped, "new"), statusOk);
  }
  ReplacementFile discarded;
  ASSERT_EQ(discarded.create(target), statusOk);
  ASSERT_EQ(writeText(discarded, "new"), statusOk);
  discarded.discard();
  EXPECT_EQ(writeText(discarded, "new"), statusFailed);
  EXPECT_EQ(discarded.commit(), statusFailed);

  EXPECT_EQ(readFileText(target), earlier);
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

TEST_F(ReplacementFileTest, TwoPendingFilesGetTheirOwnNames) {
  ReplacementFile first;
  ReplacementFile second;
  ASSERT_EQ(first.create(target), statusOk);
  ASSERT_EQ(second.create(target), statusOk);
  EXPECT_NE(first.temporaryPath(), second.temporaryPath());
  ASSERT_EQ(writeText(first, "first"), statusOk);
  ASSERT_EQ(writeText(second, "second"), statusOk);
  ASSERT_EQ(second.commit(), statusOk);
  ASSERT_EQ(first.commit(), statusOk);
  EXPECT_EQ(readFileText(target), "first");
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

// What cannot be replaced by a file is refused before anything is made.
TEST_F(ReplacementFileTest, TargetsThatCannotBeReplacedFailTheCreate) {
  ASSERT_TRUE(std::filesystem::create_directory(scratch.file("DIR.QV2")));
  writeFileText(scratch.file("DIR.QV2/inside"), earlier);
  const std::string cases[] = {
      "",
      scratch.file("DIR.QV2"),
      scratch.file("NOWHERE/SITE.QV2"),
#ifndef _WIN32
      "/dev/null",
#endif
  };
  for (const std::string& path : cases) {
    SCOPED_TRACE(path);
    ReplacementFile file;
    EXPECT_EQ(file.create(path), statusFailed);
    EXPECT_TRUE(file.temporaryPath().empty());
    EXPECT_EQ(file.commit(), statusFailed);
  }
  EXPECT_EQ(scratch.entries(), Names{"DIR.QV2"});
  EXPECT_EQ(readFileText(scratch.file("DIR.QV2/inside")), earlier);
}

#ifndef _WIN32
// A write that fails (here past the file size limit, as on a full disk)
// fails every later write and the commit; the earlier file stays.
TEST_F(ReplacementFileTest, FailedWriteFailsTheCommit) {
  writeFileText(target, earlier);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  {
    const testing::FileSizeLimit limit(4096);
    EXPECT_EQ(writeText(file, std::string(4000, 'x')), statusOk);
    EXPECT_EQ(writeText(file, std::string(200, 'x')), statusFailed);
  }
  EXPECT_EQ(writeText(file, "more"), statusFailed) << "a gap in the file";
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_EQ(readFileText(target), earlier);
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

// The temporary name swapped for a link to another file after the create:
// the bytes still go to the file created, the other file is never opened,
// and the commit fails rather than put the link in place. The link is not
// the replacement's to remove.
TEST_F(ReplacementFileTest, SwappedTemporaryNameLeadsNowhere) {
  writeFileText(target, earlier);
  const std::string victim = scratch.file("victim");
  writeFileText(victim, "victim");
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  const std::string temporary = file.temporaryPath();
  ASSERT_EQ(std::rename(temporary.c_str(), scratch.file("moved").c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), temporary.c_str()), 0);

  ASSERT_EQ(writeText(file, "new"), statusOk);
  EXPECT_EQ(file.commit(), statusFailed);
  EXPECT_EQ(readFileText(victim), "victim");
  EXPECT_EQ(readFileText(target), earlier);
  EXPECT_EQ(readFileText(scratch.file("moved")), "new");
  struct stat link;
  EXPECT_EQ(lstat(temporary.c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
}

TEST_F(ReplacementFileTest, NewFileHasTheModeOfANewFile) {
  for (const mode_t mask : {022, 027, 0, 077}) {
    SCOPED_TRACE(mask);
    std::filesystem::remove(target);
    const testing::Umask umaskForTheRun(static_cast<mode_t>(mask));
    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    ASSERT_EQ(file.commit(), statusOk);
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0666 & ~static_cast<mode_t>(mask));
  }
}

// The permission bits of the earlier file, whatever the umask; set-id and
// sticky bits are dropped. While pending, the temporary file is private.
TEST_F(ReplacementFileTest, ReplacedFileKeepsItsPermissionBits) {
  const testing::Umask umaskForTheRun(022);
  struct Case {
    mode_t earlier;
    mode_t kept;
  } cases[] = {{0600, 0600}, {0640, 0640}, {0664, 0664}, {0755, 0755},
               {0606, 0606}, {04755, 0755}, {01666, 0666}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.earlier);
    writeFileText(target, earlier);
    ASSERT_EQ(chmod(target.c_str(), c.earlier), 0);
    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    struct stat pending;
    ASSERT_EQ(stat(file.temporaryPath().c_str(), &pending), 0);
    EXPECT_EQ(pending.st_mode & 0077, c.kept & 0077);
    ASSERT_EQ(writeText(file, "new"), statusOk);
    ASSERT_EQ(file.commit(), statusOk);
    struct stat status;
    ASSERT_EQ(stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, c.kept);
    EXPECT_EQ(readFileText(target), "new");
  }
}

// Root keeps the earlier file's owner and group, as cp -p would.
TEST_F(ReplacementFileTest, ReplacedFileKeepsItsOwnerWhereTheCallerMay) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may give a file away";
  writeFileText(target, earlier);
  ASSERT_EQ(chown(target.c_str(), testing::otherUser, testing::otherGroup), 0);
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_EQ(file.commit(), statusOk);
  struct stat status;
  ASSERT_EQ(stat(target.c_str(), &status), 0);
  EXPECT_EQ(status.st_uid, testing::otherUser);
  EXPECT_EQ(status.st_gid, testing::otherGroup);
}

// A write-protected file is the user's way of keeping it: an ordinary user
// may not replace it, root may (as cp and a shell redirection may).
TEST_F(ReplacementFileTest, WriteProtectedFileIsKeptFromOrdinaryUsers) {
  ASSERT_EQ(chmod(scratch.path().string().c_str(), 0777), 0);
  for (const mode_t mode : {0444, 0400, 0555}) {
    SCOPED_TRACE(mode);
    writeFileText(target, earlier);
    ASSERT_EQ(chmod(target.c_str(), mode), 0);
    if (geteuid() == 0) {
      ASSERT_EQ(chown(target.c_str(), testing::otherUser, testing::otherGroup),
                0);
    }
    const int status = testing::inChildProcess([&] {
      if (!testing::becomeOrdinaryUser()) return 2;
      ReplacementFile file;
      return file.create(target) == statusFailed ? 0 : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(readFileText(target), earlier);
    EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
  }
  if (geteuid() != 0) return;
  ReplacementFile file;
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_EQ(writeText(file, "new"), statusOk);
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFileText(target), "new");
}

std::string linkText(const std::string& path) {
  char text[4096];
  const ssize_t length = readlink(path.c_str(), text, sizeof text);
  return length < 0 ? "" : std::string(text, static_cast<std::size_t>(length));
}

// A link at the target is followed, through a chain, to the file it names,
// which is replaced in its own directory; the links stay as they were.
TEST_F(ReplacementFileTest, LinkAtTheTargetIsFollowedAndKept) {
  ASSERT_TRUE(std::filesystem::create_directory(scratch.file("data")));
  struct Case {
    const char* what;
    const char* linkText;  // of SITE.QV2, beside the data directory
    const char* file;      // the file replaced, from the scratch directory
    bool existed;
  } cases[] = {
      {"relative", "data/real.qv2", "data/real.qv2", true},
      {"absolute", nullptr, "data/real.qv2", true},
      {"chain", "data/hop", "data/real.qv2", true},
      {"dangling", "data/new.qv2", "data/new.qv2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(target);
    std::filesystem::remove(scratch.file("data/hop"));
    std::filesystem::remove(scratch.file("data/new.qv2"));
    writeFileText(scratch.file("data/real.qv2"), earlier);
    ASSERT_EQ(symlink("real.qv2", scratch.file("data/hop").c_str()), 0);
    const std::string text =
        c.linkText != nullptr ? c.linkText : scratch.file("data/real.qv2");
    ASSERT_EQ(symlink(text.c_str(), target.c_str()), 0);

    ReplacementFile file;
    ASSERT_EQ(file.create(target), statusOk);
    EXPECT_EQ(std::filesystem::path(file.temporaryPath()).parent_path(),
              std::filesystem::path(scratch.file("data")));
    ASSERT_EQ(writeText(file, "new"), statusOk);
    ASSERT_EQ(file.commit(), statusOk);
    EXPECT_EQ(readFileText(scratch.file(c.file)), "new");
    EXPECT_EQ(linkText(target), text);
    EXPECT_EQ(linkText(scratch.file("data/hop")), "real.qv2");
    if (!c.existed) {
      EXPECT_EQ(readFileText(scratch.file("data/real.qv2")), earlier);
    }
    EXPECT_EQ(scratch.entries(), (Names{"SITE.QV2", "data"}));
  }
}

TEST_F(ReplacementFileTest, LinkLoopFailsTheCreate) {
  ASSERT_EQ(symlink("SITE.QV2", target.c_str()), 0);
  ReplacementFile file;
  EXPECT_EQ(file.create(target), statusFailed);
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}

// In a directory that others may write, a link another user put at the
// target would pick the file to overwrite: it is not followed, and nothing
// is replaced. The caller's own links and root's are followed.
TEST_F(ReplacementFileTest, AnotherUsersLinkIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "only root may make a link another's";
  const std::string victim = scratch.file("victim");
  writeFileText(victim, "victim");
  ASSERT_EQ(symlink(victim.c_str(), target.c_str()), 0);
  ASSERT_EQ(lchown(target.c_str(), testing::otherUser, testing::otherGroup), 0);
  ReplacementFile file;
  EXPECT_EQ(file.create(target), statusFailed);
  EXPECT_EQ(readFileText(victim), "victim");
  EXPECT_EQ(scratch.entries(), (Names{"SITE.QV2", "victim"}));

  // The same link in a directory of its owner's is that owner's to make.
  ASSERT_EQ(chown(scratch.path().string().c_str(), testing::otherUser,
                  testing::otherGroup),
            0);
  ASSERT_EQ(file.create(target), statusOk);
  ASSERT_EQ(file.commit(), statusOk);
  EXPECT_EQ(readFileText(victim), "");
}

// Each of the four signals removes the pending file and then ends the
// process as the signal does; an ignored signal stays ignored, and after
// the commit the signal's own action is back.
TEST_F(ReplacementFileTest, InterruptRemovesThePendingFile) {
  writeFileText(target, earlier);
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    SCOPED_TRACE(signal);
    const int ended = testing::inChildProcess([&] {
      ReplacementFile first;
      ReplacementFile second;
      if (first.create(target) != statusOk ||
          second.create(target) != statusOk ||
          writeText(first, "new") != statusOk)
        return 1;
      raise(signal);
      return 2;
    });
    EXPECT_EQ(ended, 128 + signal);
    EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
    EXPECT_EQ(readFileText(target), earlier);
  }

  const int ignored = testing::inChildProcess([&] {
    ::signal(SIGHUP, SIG_IGN);
    ReplacementFile file;
    if (file.create(target) != statusOk) return 1;
    raise(SIGHUP);
    if (writeText(file, "new") != statusOk || file.commit() != statusOk)
      return 2;
    return ::signal(SIGHUP, SIG_DFL) == SIG_IGN ? 0 : 3;
  });
  EXPECT_EQ(ignored, 0);
  EXPECT_EQ(readFileText(target), "new");

  const int afterCommit = testing::inChildProcess([&] {
    ReplacementFile file;
    if (file.create(target) != statusOk || file.commit() != statusOk) return 1;
    raise(SIGTERM);
    return 2;
  });
  EXPECT_EQ(afterCommit, 128 + SIGTERM);
  EXPECT_EQ(readFileText(target), "");
  EXPECT_EQ(scratch.entries(), Names{"SITE.QV2"});
}
#endif

}  // namespace
}  // namespace qv
