// library_timing DIRECTORY ROUNDS: the native side of the comparison with
// the page's WebAssembly, printed as one JSON object.
#include <cstdio>
#include <cstdlib>

#include "web/timing/library_timing.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: library_timing DIRECTORY ROUNDS\n");
    return 2;
  }
  qv::web::LibraryTimes times;
  if (!qv::web::timeLibraryWork(argv[1], std::atoi(argv[2]), times)) {
    std::fprintf(stderr, "library_timing: a library call failed\n");
    return 1;
  }
  std::printf("{\"readAndListMs\": %.4f, \"convertMs\": %.4f}\n",
              times.readAndListMs, times.convertMs);
  return 0;
}
