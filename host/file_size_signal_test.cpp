#include "host/file_size_signal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "testsupport/process_settings.h"
#include "testsupport/temp_dir.h"

namespace qv {
namespace {

// In a child process that asked for it, a write past the file-size limit
// fails with EFBIG and the process goes on, while SIGXFSZ from anyone else
// still ends it; a SIGXFSZ the caller ignored stays ignored.
TEST(FileSizeSignal, AWritePastTheLimitOnlyFails) {
  testing::TempDir scratch;
  const std::string file = scratch.file("OUT");
  enum class Then { write, raise };
  struct Case {
    const char* what;
    bool ignoredBefore;
    Then then;
    int ended;
  } cases[] = {
      {"a write past the limit", false, Then::write, 0},
      {"the signal from elsewhere", false, Then::raise, 128 + SIGXFSZ},
      {"an ignored signal", true, Then::raise, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const int ended = testing::inChildProcess([&] {
      ::signal(SIGXFSZ, c.ignoredBefore ? SIG_IGN : SIG_DFL);
      failWritesPastTheFileSizeLimit();
      rlimit limit{};
      if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      limit.rlim_cur = 10;
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) return 3;
      if (c.then == Then::raise) {
        ::raise(SIGXFSZ);
        return 0;
      }
      const int out = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (out == -1) return 3;
      const char bytes[20] = {};
      if (::write(out, bytes, sizeof bytes) != 10) return 4;
      if (::write(out, bytes, sizeof bytes) != -1 || errno != EFBIG) return 5;
      return 0;
    });
    EXPECT_EQ(ended, c.ended);
  }
}

}  // namespace
}  // namespace qv
