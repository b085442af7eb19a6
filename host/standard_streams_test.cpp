#include "host/standard_streams.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <initializer_list>
#include <string>

#include "testsupport/file_contents.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

// Runs in a forked child, which reports through its exit status: 0 when
// every closed standard descriptor was reopened with the right access, the
// open ones were left alone, a new file does not get one of them, and a
// message on stderr does not reach that file.
int closeAndReopen(std::initializer_list<int> closed, ClosedOutput closedOutput,
                   const std::string& file, const std::string& log) {
  // Messages of the cases that keep descriptor 2 go to a log of their own.
  const int logFile = open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0666);
  if (logFile == -1 || dup2(logFile, 2) != 2) return 9;
  close(logFile);
  struct stat before[3];
  for (int fd = 0; fd <= 2; ++fd) {
    if (fstat(fd, &before[fd]) != 0) return 10 + fd;
  }
  for (int fd : closed) close(fd);
  if (openStandardStreams(closedOutput) != statusOk) return 20;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat now;
    if (fstat(fd, &now) != 0) return 30 + fd;
    bool wasClosed = false;
    for (int c : closed) wasClosed = wasClosed || c == fd;
    if (!wasClosed) {
      if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) {
        return 40 + fd;
      }
      continue;
    }
    if (!S_ISCHR(now.st_mode)) return 50 + fd;
    const int access = fcntl(fd, F_GETFL) & O_ACCMODE;
    const bool writable = fd != 0 && closedOutput == ClosedOutput::discarded;
    if (access != (writable ? O_WRONLY : O_RDONLY)) return 60 + fd;
    // A write fails exactly where it must not go unnoticed.
    if (fd != 0 && (::write(fd, "x", 1) == 1) != writable) return 65 + fd;
  }
  const int database = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
  if (database <= 2) return 70;
  std::fprintf(stderr, "a message\n");
  std::fflush(stderr);
  close(database);
  struct stat written;
  if (stat(file.c_str(), &written) != 0 || written.st_size != 0) return 80;
  return 0;
}

TEST(StandardStreams, ClosedDescriptorsGetTheNullDevice) {
  testing::TempDir scratch;
  const std::initializer_list<int> cases[] = {
      {}, {2}, {1, 2}, {0}, {0, 2}, {0, 1, 2},
  };
  for (const ClosedOutput closedOutput : {ClosedOutput::discarded, ClosedOutput::refused}) {
    for (const auto& closed : cases) {
      std::string name = closedOutput == ClosedOutput::refused ? "refused, closed" : "closed";
      for (int fd : closed) name += " " + std::to_string(fd);
      SCOPED_TRACE(name);
      std::fflush(nullptr);
      const pid_t child = fork();
      ASSERT_NE(child, -1);
      if (child == 0) {
        _exit(closeAndReopen(closed, closedOutput, scratch.file("SITE.QV2"),
                             scratch.file("log")));
      }
      int status = 0;
      ASSERT_EQ(waitpid(child, &status, 0), child);
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), 0);
    }
  }
}

}  // namespace
}  // namespace qv
