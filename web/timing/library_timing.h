#pragma once

#include <string>

namespace qv::web {

// Milliseconds of the library's own work for one full database file or
// image, the median of the rounds (each round times a batch of calls),
// from and to files in directory:
// - readAndList: readDatabase of a database of 4096 subscribers and 99
//   profiles, then its listing, made in memory and written to a file;
// - convert: a QV-410 image with every slot occupied and all 96 distinct
//   profiles converted into a fresh Database and written with
//   writeDatabase.
struct LibraryTimes {
  double readAndListMs = 0;
  double convertMs = 0;
};

// Fails (returns false) when a step of the library fails, which would make
// the times meaningless.
[[nodiscard]] bool timeLibraryWork(const std::string& directory, int rounds,
                                   LibraryTimes& times);

}  // namespace qv::web
