#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cstdlib>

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

void restoreConsoleOutput() { SetConsoleOutputCP(earlierOutputCodePage); }

bool isConsole(DWORD standardHandle) {
  const HANDLE handle = GetStdHandle(standardHandle);
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetConsoleMode(handle, &mode) != 0;
}

}  // namespace

// The code page belongs to the console, not to the process: other programs
// in the same window see it too, hence the restoring at exit.
void useUtf8Console() {
  if (!isConsole(STD_OUTPUT_HANDLE) && !isConsole(STD_ERROR_HANDLE)) return;
  const UINT earlier = GetConsoleOutputCP();
  if (earlier == CP_UTF8 || SetConsoleOutputCP(CP_UTF8) == 0) return;
  earlierOutputCodePage = earlier;
  std::atexit(restoreConsoleOutput);
}

}  // namespace qv
