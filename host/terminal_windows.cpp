#include "host/terminal.h"

#include <io.h>

namespace qv {

bool isTerminal(std::FILE* stream) {
  const int descriptor = ::_fileno(stream);
  return descriptor >= 0 && ::_isatty(descriptor) != 0;
}

}  // namespace qv
