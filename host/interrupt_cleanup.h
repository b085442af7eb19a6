#pragma once

#include <signal.h>

namespace qv {

// Temporary files that must not outlive the process when a user or the
// system ends it: SIGINT, SIGTERM, SIGHUP and SIGPIPE remove every file
// registered here and then end the process as the signal would have, so
// the exit status still names the signal. A signal the process ignores
// stays ignored. The handlers are installed while at least one file is
// registered and the earlier ones are put back when the last one leaves.
//
// The signals are blocked while an entry joins or leaves, so a signal sees
// each file either registered or not, never half of it. SIGKILL cannot be
// caught: it can leave a temporary file behind.
class InterruptCleanup {
 public:
  InterruptCleanup();
  ~InterruptCleanup();
  InterruptCleanup(const InterruptCleanup&) = delete;
  InterruptCleanup& operator=(const InterruptCleanup&) = delete;

  // Holds the four signals back until the scope ends: around the creation
  // of a temporary file and its registration, and around its rename or
  // removal and its departure.
  class Hold {
   public:
    Hold();
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

   private:
    sigset_t saved_;  // the signal mask before
  };

  // Registers path, which must stay valid and unchanged until leave(); call
  // with the signals held.
  void join(const char* path);
  // Unregisters the path; nothing happens when none is registered. Call
  // with the signals held.
  void leave();

 private:
  static void removeAllAndReraise(int signal);

  const char* path_ = nullptr;
  InterruptCleanup* next_ = nullptr;
  bool joined_ = false;
};

}  // namespace qv
