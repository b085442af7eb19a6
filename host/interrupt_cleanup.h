#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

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
//
// On Windows the same holds for the console's control events: Ctrl+C,
// Ctrl+Break and the closing of the console window (and a logoff or
// shutdown) remove the registered files, each closed first, and the run
// then ends as the event ends it. The console delivers an event on a
// thread of its own, beside the program's; Hold is then a lock that the
// handler takes too, and keeps: after an event the program's thread waits
// at its next change until the process ends. TerminateProcess, like
// SIGKILL, can leave a temporary file behind.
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

#ifndef _WIN32
   private:
    sigset_t saved_;  // the signal mask before
#endif
  };

#ifdef _WIN32
  // Registers path and the descriptor open on it (-1 once closed), which
  // must stay valid until leave(); call with the signals held, and change
  // the descriptor only so.
  void join(const char* path, const int* descriptor);
#else
  // Registers path, which must stay valid and unchanged until leave(); call
  // with the signals held.
  void join(const char* path);
#endif
  // Unregisters the path; nothing happens when none is registered. Call
  // with the signals held.
  void leave();

 private:
#ifdef _WIN32
  friend class ConsoleEvents;
  const int* descriptor_ = nullptr;
#else
  static void removeAllAndReraise(int signal);
#endif

  const char* path_ = nullptr;
  InterruptCleanup* next_ = nullptr;
  bool joined_ = false;
};

}  // namespace qv
