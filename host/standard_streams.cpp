#include "host/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qv {

Status openStandardStreams(ClosedOutput closedOutput) {
  for (int descriptor = 0; descriptor <= 2; ++descriptor) {
    if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) continue;
    const bool writable = descriptor != 0 && closedOutput == ClosedOutput::discarded;
    const int opened = open("/dev/null", writable ? O_WRONLY : O_RDONLY);
    if (opened == -1) return statusFailed;
    // The lower descriptors are open by now, so open() normally returns
    // this one; dup2 covers the case where it did not.
    if (opened != descriptor) {
      const int moved = dup2(opened, descriptor);
      close(opened);
      if (moved == -1) return statusFailed;
    }
  }
  return statusOk;
}

// POSIX streams carry bytes unchanged, and a terminal shows them in the
// user's locale.
void useBinaryDataStreams() {}
void useUtf8Console() {}

}  // namespace qv
