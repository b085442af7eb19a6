#pragma once

// A file-size limit stands for a full disk: a write past it fails with EFBIG,
// as a write to a full disk fails, and the program sees the error. Windows
// has no such limit.
//
// The limit comes with SIGXFSZ at its default action, which ends a process
// that writes past it, as a shell's ulimit -f leaves it: a program must
// survive that, not a gentler test.
#ifndef _WIN32
#include <signal.h>
#include <sys/resource.h>

namespace qv::testing {

// Limits the size of the files this process writes and puts SIGXFSZ back
// to its default action. Both stay across exec: a child calls it before it
// starts the program under test. False when the limit cannot be set.
inline bool limitFileSize(rlim_t bytes) {
  rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) != 0) return false;
  limit.rlim_cur = bytes;
  return ::signal(SIGXFSZ, SIG_DFL) != SIG_ERR &&
         ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// The limit for the code a test runs in its own process, lifted again at
// scope exit. A write to another file past it ends the test process.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    savedHandler_ = ::signal(SIGXFSZ, SIG_DFL);
    limitFileSize(bytes);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, savedHandler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*savedHandler_)(int) = SIG_DFL;
};

}  // namespace qv::testing
#endif
