#include "host/file_size_signal.h"

#include <unistd.h>

namespace qv {

namespace {

// Only async-signal-safe calls. The kernel's own signal is dropped: the
// write that raised it fails with EFBIG. Another's ends the process under
// the default action, once this handler returns.
void onFileSizeSignal(int signal, siginfo_t* info, void*) {
  if (isFileSizeLimitSignal(signal, info)) return;
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(SIGXFSZ, &fallback, nullptr);
  raise(SIGXFSZ);
}

}  // namespace

bool isFileSizeLimitSignal(int signal, const siginfo_t* info) {
  return signal == SIGXFSZ && info->si_code == SI_USER &&
         info->si_pid == getpid();
}

void failWritesPastTheFileSizeLimit() {
  struct sigaction earlier {};
  if (sigaction(SIGXFSZ, nullptr, &earlier) != 0 || earlier.sa_handler == SIG_IGN)
    return;
  struct sigaction action {};
  action.sa_sigaction = onFileSizeSignal;
  action.sa_flags = SA_SIGINFO;
  sigemptyset(&action.sa_mask);
  sigaction(SIGXFSZ, &action, nullptr);
}

}  // namespace qv
