#include "host/interrupt_cleanup.h"

#include <unistd.h>

#include <array>

namespace qv {

namespace {

constexpr std::array<int, 4> cleanupSignals = {SIGINT, SIGTERM, SIGHUP,
                                               SIGPIPE};

// The registered files, newest first. Changed only with the signals held,
// so the handler never sees a list in the middle of a change.
InterruptCleanup* registered = nullptr;

struct SavedAction {
  struct sigaction action;
  bool installed;  // ours is in place and this one is to come back
};
std::array<SavedAction, cleanupSignals.size()> saved{};

sigset_t signalSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int signal : cleanupSignals) sigaddset(&set, signal);
  return set;
}

void restoreActions() {
  for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
    if (saved[i].installed) sigaction(cleanupSignals[i], &saved[i].action, nullptr);
    saved[i].installed = false;
  }
}

}  // namespace

// Only async-signal-safe calls: unlink, sigaction, raise. The signal stays
// blocked until the handler returns, and is then delivered again under the
// earlier action, which for a default action ends the process.
void InterruptCleanup::removeAllAndReraise(int signal) {
  for (const InterruptCleanup* entry = registered; entry != nullptr;
       entry = entry->next_) {
    unlink(entry->path_);
  }
  restoreActions();
  raise(signal);
}

InterruptCleanup::Hold::Hold() {
  const sigset_t set = signalSet();
  sigprocmask(SIG_BLOCK, &set, &saved_);
}

InterruptCleanup::Hold::~Hold() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }

InterruptCleanup::InterruptCleanup() = default;

InterruptCleanup::~InterruptCleanup() {
  const Hold hold;
  leave();
}

void InterruptCleanup::join(const char* path) {
  leave();
  if (registered == nullptr) {
    struct sigaction action {};
    action.sa_handler = removeAllAndReraise;
    action.sa_mask = signalSet();
    for (std::size_t i = 0; i < cleanupSignals.size(); ++i) {
      struct sigaction earlier {};
      sigaction(cleanupSignals[i], nullptr, &earlier);
      if (earlier.sa_handler == SIG_IGN) continue;  // the caller wants it so
      if (sigaction(cleanupSignals[i], &action, &saved[i].action) == 0)
        saved[i].installed = true;
    }
  }
  path_ = path;
  next_ = registered;
  registered = this;
  joined_ = true;
}

void InterruptCleanup::leave() {
  if (!joined_) return;
  for (InterruptCleanup** link = &registered; *link != nullptr;
       link = &(*link)->next_) {
    if (*link == this) {
      *link = next_;
      break;
    }
  }
  joined_ = false;
  path_ = nullptr;
  next_ = nullptr;
  if (registered == nullptr) restoreActions();
}

}  // namespace qv
