#pragma once

#include <cstdio>

namespace qv {

// Whether the stream is a terminal (on Windows, a console): no place for the
// bytes of a database file.
bool isTerminal(std::FILE* stream);

}  // namespace qv
