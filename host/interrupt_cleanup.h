#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace qv {

// Temporary files that must not outlive the process when a user or the
// system ends it: every signal whose default action ends the process
// (SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM,
// SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, the real-time signals and the rest)
// removes every file registered here and then ends the process as the
// signal would have, so the exit status still names the signal. A signal
// the process ignores stays ignored. The handlers are installed while at
// least one file is registered and the earlier ones are put back when the
// last one leaves.
//
// Two kinds of these signals are the run's own doing rather than an end
// that someone asks for:
// - SIGXFSZ that the kernel raises for a write past the file-size limit
//   (ulimit -f): that write then fails with EFBIG, and the run reports it
//   as any failed write, through its normal failure path (as everywhere
//   in a program that asked for it: see file_size_signal.h). SIGXFSZ sent by
//   another process (kill) ends the run like the other signals.
// - SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGSYS and SIGABRT from the
//   process's own fault or abort(): a crash. Its memory is not to be trusted
//   to name the files to remove, so nothing is removed and the crash goes on
//   under the earlier action (a core dump, a sanitizer's report). Sent by
//   another process, they clean up like the others.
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

  // Holds the signals back until the scope ends: around the creation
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
  // Registers the file name in the directory open as directory; both must
  // stay valid and unchanged until leave(). Call with the signals held.
  void join(int directory, const char* name);
#endif
  // Unregisters the path; nothing happens when none is registered. Call
  // with the signals held.
  void leave();

 private:
#ifdef _WIN32
  friend class ConsoleEvents;
  const int* descriptor_ = nullptr;
#else
  static void removeAllAndReraise(int signal, siginfo_t* info, void* context);
  int directory_ = -1;
#endif

  const char* path_ = nullptr;
  InterruptCleanup* next_ = nullptr;
  bool joined_ = false;
};

}  // namespace qv
