#pragma once

#include "db/status.h"

namespace qv {

// Opens the null device on each of the descriptors 0, 1 and 2 that is
// closed. Called first thing in main: otherwise the next file the program
// opens could get descriptor 2, and messages would land in a database or a
// listing. Fails only when the null device cannot be opened.
[[nodiscard]] Status openStandardStreams();

}  // namespace qv
