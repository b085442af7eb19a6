#include <fcntl.h>
#include <io.h>

#include "host/text_file.h"

namespace qv {

TextFile::~TextFile() {
  if (stream_ != nullptr) std::fclose(stream_);
}

// The C runtime's text mode stores every line feed as carriage return and
// line feed, which is the listing's format. The duplicate descriptor leads
// to the file that the exclusive create opened, not to its name.
Status TextFile::open(ReplacementFile& file) {
  if (stream_ != nullptr || file.descriptor_ == -1) return statusFailed;
  const int copy = _dup(file.descriptor_);
  if (copy == -1) return statusFailed;
  _setmode(copy, _O_TEXT);
  stream_ = _fdopen(copy, "wt");
  if (stream_ == nullptr) {
    _close(copy);
    return statusFailed;
  }
  file_ = &file;
  return statusOk;
}

// The Windows C runtime's fclose reports only its own final flush; a write
// that failed on the way shows in the stream's error flag.
Status TextFile::close() {
  if (stream_ == nullptr) return statusFailed;
  const bool intact = std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  return intact && closed ? statusOk : statusFailed;
}

}  // namespace qv
