#include "host/data_stream.h"

#include <fcntl.h>
#include <io.h>

namespace qv {

bool isTerminal(std::FILE* stream) {
  const int descriptor = ::_fileno(stream);
  return descriptor >= 0 && ::_isatty(descriptor) != 0;
}

void useBinaryMode(std::FILE* stream) {
  const int descriptor = ::_fileno(stream);
  if (descriptor >= 0) {
    std::fflush(stream);
    ::_setmode(descriptor, _O_BINARY);
  }
}

}  // namespace qv
