#pragma once

#include "db/status.h"

namespace qv {

// What a write to a standard output that was closed at the start does.
enum class ClosedOutput {
  discarded,  // it succeeds and goes nowhere: for fixed messages
  refused,    // it fails, as on the closed descriptor: for data
};

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed. Called first thing in main: otherwise the next file the program
// opens could get descriptor 2, and messages would land in a database or a
// listing. With ClosedOutput::refused a closed 1 or 2 gets the null device
// for reading only, so that data written there is reported as not written
// instead of lost. Fails only when the null device cannot be opened.
[[nodiscard]] Status openStandardStreams(ClosedOutput closedOutput = ClosedOutput::discarded);

// For a program whose data goes through the standard input and output
// (qvdb): both carry bytes unchanged. The Windows C runtime opens them in
// text mode, which writes each line feed as CR LF and reads CR LF as a line
// feed and Ctrl+Z as the end, so a document on the standard output would
// differ from the one written to a file and a database file read from a
// pipe would be damaged. The standard error stream keeps the text mode:
// messages redirected to a file end in CR LF, as batch files and Notepad
// expect (for a console see useUtf8Console). On POSIX nothing changes.
void useBinaryDataStreams();

// On Windows, when the standard output or error stream is a console, the
// console shows the run's output as UTF-8, the code page of the programs'
// names and texts (see host/utf8_code_page.manifest), and gets its earlier
// code page back when the program exits. Such a stream is buffered: what
// the run writes reaches the window when the buffer fills or the program
// exits, and an event that ends the run (Ctrl+C) can lose it and leave the
// console at UTF-8. A redirected stream gets the bytes as they are. On
// POSIX nothing changes.
void useUtf8Console();

}  // namespace qv
