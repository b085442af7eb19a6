#include "host/text_file.h"

#include <stdio.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace qv {

namespace {

// Writes text with every line feed as carriage return and line feed, in
// blocks of 64 KiB. Runs between line feeds are copied whole; a listing
// has one line feed in about thirty bytes. Two bytes of each block stay
// free for the line feed that may end the run copied into it.
Status writeCrlf(ReplacementFile& file, const char* text, std::size_t size) {
  char block[65536];
  std::size_t used = 0;
  for (std::size_t taken = 0; taken < size;) {
    if (used + 2 >= sizeof block) {
      if (file.write(block, used) != statusOk) return statusFailed;
      used = 0;
    }
    const auto* feed =
        static_cast<const char*>(std::memchr(text + taken, '\n', size - taken));
    const std::size_t runEnd =
        feed != nullptr ? static_cast<std::size_t>(feed - text) : size;
    const std::size_t piece =
        std::min(runEnd - taken, sizeof block - used - 2);
    std::memcpy(block + used, text + taken, piece);
    used += piece;
    taken += piece;
    if (feed != nullptr && taken == runEnd) {
      block[used++] = '\r';
      block[used++] = '\n';
      ++taken;
    }
  }
  return used == 0 ? statusOk : file.write(block, used);
}

}  // namespace

TextFile::~TextFile() {
  if (stream_ != nullptr) std::fclose(stream_);
  std::free(text_);
}

Status TextFile::open(ReplacementFile& file) {
  if (stream_ != nullptr) return statusFailed;
  file_ = &file;
  stream_ = open_memstream(&text_, &size_);
  return stream_ != nullptr ? statusOk : statusFailed;
}

Status TextFile::close() {
  if (stream_ == nullptr) return statusFailed;
  const bool intact = std::ferror(stream_) == 0;
  const bool closed = std::fclose(stream_) == 0;
  stream_ = nullptr;
  Status status = statusFailed;
  if (intact && closed) status = writeCrlf(*file_, text_, size_);
  std::free(text_);
  text_ = nullptr;
  size_ = 0;
  return status;
}

}  // namespace qv
