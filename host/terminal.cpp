#include "host/terminal.h"

#include <unistd.h>

namespace qv {

bool isTerminal(std::FILE* stream) {
  // A memory stream has no descriptor: -1, which is no terminal.
  const int descriptor = ::fileno(stream);
  return descriptor >= 0 && ::isatty(descriptor) != 0;
}

}  // namespace qv
