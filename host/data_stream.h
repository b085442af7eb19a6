#pragma once

#include <cstdio>

namespace qv {

// Whether the stream is a terminal (on Windows, a console): no place for the
// bytes of a database file.
bool isTerminal(std::FILE* stream);

// Makes the stream carry bytes as they are, for data read from the standard
// input or written to the standard output. A Windows standard stream is a
// text stream that turns each line feed into CR LF and ends its input at
// the first Ctrl+Z; a POSIX stream carries bytes already.
void useBinaryMode(std::FILE* stream);

}  // namespace qv
