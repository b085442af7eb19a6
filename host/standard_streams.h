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

}  // namespace qv
