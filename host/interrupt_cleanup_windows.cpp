#include <io.h>
#include <windows.h>

#include "host/interrupt_cleanup.h"

namespace qv {

namespace {

// Taken by Hold and by the console handler: the list, and the descriptor
// and name of each registered file, change only under it.
SRWLOCK lock = SRWLOCK_INIT;

// The registered files, newest first.
InterruptCleanup* registered = nullptr;

}  // namespace

// A console delivers Ctrl+C, Ctrl+Break and the closing of its window by
// starting a thread in the process that calls the handlers registered with
// SetConsoleCtrlHandler, newest first, until one returns TRUE; the last
// one, the system's own, ends the process. The C runtime's SIGINT and
// SIGBREAK are that same thread calling the runtime's handler, which maps
// only the two keys and leaves out the closing of the window, and SIGTERM
// never comes from outside the process. So the cleanup is a console
// handler itself.
class ConsoleEvents {
 public:
  // Waits for a change in progress, closes and removes every registered
  // file and returns FALSE, so that the next handler, in the end the
  // system's, ends the run with the status this event gives it. The lock
  // is never given back: nothing is written or renamed after the removal.
  static BOOL WINAPI removeAll(DWORD) {
    AcquireSRWLockExclusive(&lock);
    for (const InterruptCleanup* entry = registered; entry != nullptr;
         entry = entry->next_) {
      if (*entry->descriptor_ != -1) _close(*entry->descriptor_);
      DeleteFileA(entry->path_);
    }
    return FALSE;
  }

  // Once, and never taken back: with nothing registered the handler only
  // passes the event on. Removing it again could not be done under the
  // lock, since the console's thread holds its list of handlers while the
  // handler waits for the lock.
  static void install() {
    static const bool installed = SetConsoleCtrlHandler(removeAll, TRUE) != 0;
    static_cast<void>(installed);
  }
};

InterruptCleanup::Hold::Hold() {
  ConsoleEvents::install();
  AcquireSRWLockExclusive(&lock);
}

InterruptCleanup::Hold::~Hold() { ReleaseSRWLockExclusive(&lock); }

InterruptCleanup::InterruptCleanup() = default;

InterruptCleanup::~InterruptCleanup() {
  const Hold hold;
  leave();
}

void InterruptCleanup::join(const char* path, const int* descriptor) {
  leave();
  path_ = path;
  descriptor_ = descriptor;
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
  descriptor_ = nullptr;
  next_ = nullptr;
}

}  // namespace qv
