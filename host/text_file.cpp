#include "host/text_file.h"

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace qv {

namespace {

struct TextSink {
  int descriptor;
  bool failed;  // a write failed: the file is incomplete
};

bool writeAll(int descriptor, const char* bytes, std::size_t count) {
  while (count > 0) {
    const ssize_t written = write(descriptor, bytes, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return true;
}

// Called by stdio with a full buffer. After a failure every later write
// fails too, so the file never gets a gap in its middle.
ssize_t writeCrlf(void* cookie, const char* bytes, std::size_t size) {
  auto* sink = static_cast<TextSink*>(cookie);
  if (sink->failed) {
    errno = EIO;
    return 0;
  }
  // The text between line feeds is copied in runs; a listing has one line
  // feed in about thirty bytes.
  char out[8192];
  std::size_t taken = 0;
  while (taken < size) {
    std::size_t used = 0;
    while (taken < size && used + 2 <= sizeof out) {
      const char* start = bytes + taken;
      const auto* feed =
          static_cast<const char*>(std::memchr(start, '\n', size - taken));
      const std::size_t plain =
          feed != nullptr ? static_cast<std::size_t>(feed - start) : size - taken;
      const std::size_t run = std::min(plain, sizeof out - used);
      std::memcpy(out + used, start, run);
      used += run;
      taken += run;
      if (run < plain || feed == nullptr || used + 2 > sizeof out) break;
      out[used++] = '\r';
      out[used++] = '\n';
      ++taken;
    }
    if (!writeAll(sink->descriptor, out, used)) {
      sink->failed = true;
      return 0;
    }
  }
  return static_cast<ssize_t>(size);
}

int closeSink(void* cookie) {
  auto* sink = static_cast<TextSink*>(cookie);
  bool closed = !sink->failed;
  if (close(sink->descriptor) != 0) closed = false;
  delete sink;
  return closed ? 0 : EOF;
}

}  // namespace

std::FILE* openTextFile(const char* path) {
  const int descriptor =
      open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (descriptor == -1) return nullptr;
  auto* sink = new TextSink{descriptor, false};
  const cookie_io_functions_t functions{nullptr, writeCrlf, nullptr,
                                        closeSink};
  std::FILE* stream = fopencookie(sink, "w", functions);
  if (stream == nullptr) {
    close(descriptor);
    delete sink;
  }
  return stream;
}

}  // namespace qv
