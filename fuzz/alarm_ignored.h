#pragma once

#include <signal.h>

namespace qv::fuzz {

// libFuzzer's watchdog is a SIGALRM every few seconds, to any of its
// threads. The programs take a SIGALRM during a write for what it is
// elsewhere, a signal that ends them: they remove the temporary, and the
// write fails. They leave an ignored signal alone, so an in-process run of a
// program ignores the alarm for its length; afterwards the engine gets one,
// so that a run longer than the time limit is still reported.
class AlarmIgnored {
 public:
  AlarmIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGALRM, &ignore, &before_);
  }
  ~AlarmIgnored() {
    sigaction(SIGALRM, &before_, nullptr);
    const bool handled = (before_.sa_flags & SA_SIGINFO) != 0 ||
                         (before_.sa_handler != SIG_IGN && before_.sa_handler != SIG_DFL);
    if (handled) raise(SIGALRM);
  }
  AlarmIgnored(const AlarmIgnored&) = delete;
  AlarmIgnored& operator=(const AlarmIgnored&) = delete;

 private:
  struct sigaction before_ {};
};

}  // namespace qv::fuzz
