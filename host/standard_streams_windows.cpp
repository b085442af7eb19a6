#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "host/standard_streams.h"

namespace qv {

// The Windows C runtime keeps descriptors 0, 1 and 2 for the standard
// streams even when the process got no handle for them (it reports -2 for
// such a descriptor), so a file the program opens never takes their place
// and there is nothing to reopen; a write to such a stream fails, as
// ClosedOutput::refused asks.
Status openStandardStreams(ClosedOutput) { return statusOk; }

// A stream without a handle has no mode to set; _setmode refuses it, and
// its reads and writes fail as they did.
void useBinaryDataStreams() {
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
}

namespace {

UINT earlierOutputCodePage = 0;

// Runs at exit before the C runtime's own flush of the streams, which
// would come after the code page is back.
void restoreConsoleOutput() {
  std::fflush(stdout);
  std::fflush(stderr);
  SetConsoleOutputCP(earlierOutputCodePage);
}

bool isConsole(DWORD standardHandle) {
  const HANDLE handle = GetStdHandle(standardHandle);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// The code page belongs to the console, not to the process: other programs
// in the same window see it too, hence the restoring at exit. In text mode
// the C runtime converts what goes to a console from its locale's code page
// (for the "C" locale, byte by byte as Latin-1) and an unbuffered stream
// hands the console a byte at a time, which splits every character of more
// than one byte: a console stream gets binary mode, in which a console
// takes a line feed as a new line, and a buffer, whose contents reach the
// window at the latest when the program exits.
void useUtf8Console() {
  const bool output = isConsole(STD_OUTPUT_HANDLE);
  const bool error = isConsole(STD_ERROR_HANDLE);
  if (!output && !error) return;
  const UINT earlier = GetConsoleOutputCP();
  if (earlier != CP_UTF8) {
    if (SetConsoleOutputCP(CP_UTF8) == 0) return;
    earlierOutputCodePage = earlier;
    std::atexit(restoreConsoleOutput);
  }
  for (const auto& [console, stream] : {std::pair{output, stdout}, std::pair{error, stderr}}) {
    if (!console) continue;
    _setmode(_fileno(stream), _O_BINARY);
    std::setvbuf(stream, nullptr, _IOFBF, 1 << 16);
  }
}

}  // namespace qv
