#pragma once

#ifndef _WIN32
#include <signal.h>
#endif

namespace qv {

// A write past the file-size limit (ulimit -f) fails with EFBIG, and the
// kernel raises SIGXFSZ besides, whose default action ends the process
// before it can say a word. Called first thing in main, this makes such a
// write only fail, wherever it goes (the output's temporary file, a
// standard stream redirected to a file), so that the program reports it as
// it reports a full disk. SIGXFSZ sent by another process still ends the
// run as its default action does; a SIGXFSZ the caller ignores stays
// ignored. Windows has no such limit: nothing to do there.
#ifdef _WIN32
inline void failWritesPastTheFileSizeLimit() {}
#else
void failWritesPastTheFileSizeLimit();

// Whether signal is the kernel's SIGXFSZ for a write past the limit: it
// comes as if the process had sent it to itself (SI_USER and its own
// process id), which the programs never do.
bool isFileSizeLimitSignal(int signal, const siginfo_t* info);
#endif

}  // namespace qv
