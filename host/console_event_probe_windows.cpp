// A run interrupted in the middle of a replacement, for the tests:
//
//   console_event_probe TARGET EVENT
//
// creates a replacement of TARGET, writes into it and then has the console
// deliver EVENT (0 Ctrl+C, 1 Ctrl+Break, 2 the closing of the console
// window) as a console delivers it: a thread of its own starts at the
// system's control routine, which calls the registered handlers. With "-"
// for TARGET nothing is replaced: the run shows the status the event gives
// a program with nothing to clean up. Ends with 2 when the run outlives
// the event, with 3 when it could not be set up.
#include <windows.h>

#include <cstdlib>
#include <string>

#include "host/replacement_file.h"

int main(int argc, char** argv) {
  if (argc != 3) return 3;
  const std::string target = argv[1];
  const auto event = static_cast<DWORD_PTR>(std::strtoul(argv[2], nullptr, 10));

  qv::ReplacementFile file;
  if (target != "-" &&
      (file.create(target) != qv::statusOk ||
       file.write("new", 3) != qv::statusOk))
    return 3;

  const FARPROC routine =
      GetProcAddress(GetModuleHandleA("kernelbase.dll"), "CtrlRoutine");
  if (routine == nullptr) return 3;
  const HANDLE thread = CreateThread(
      nullptr, 0,
      reinterpret_cast<LPTHREAD_START_ROUTINE>(
          reinterpret_cast<void (*)()>(routine)),
      reinterpret_cast<void*>(event), 0, nullptr);
  if (thread == nullptr) return 3;
  WaitForSingleObject(thread, 10000);
  return 2;
}
