#pragma once

#include <cstddef>
#include <cstdio>

#include "db/status.h"
#include "host/safe_output.h"

namespace qv {

// A listing written with stdio's formatted output into a ReplacementFile,
// every line feed stored as carriage return and line feed: that is the
// listing's format on every host.
//
//   TextFile text;
//   if (text.open(file) != statusOk) ...
//   std::fprintf(text.stream(), ...);
//   if (text.close() != statusOk) ...  // then file.commit()
//
// On POSIX the stream writes into memory (a listing holds at most some
// hundreds of kilobytes) and close() writes it out through the file in
// blocks, each line feed as two bytes. On Windows the stream is the C
// runtime's own text mode on a duplicate of the file's descriptor.
class TextFile {
 public:
  TextFile() = default;
  ~TextFile();  // closes a stream still open; its text is not written

  TextFile(const TextFile&) = delete;
  TextFile& operator=(const TextFile&) = delete;

  // Opens the stream into file, which must have been created and outlive
  // the stream. Fails when no stream can be made.
  [[nodiscard]] Status open(ReplacementFile& file);

  // The stream to write the text to; null when none is open.
  std::FILE* stream() const { return stream_; }

  // Closes the stream and writes everything into the file. Fails when no
  // stream is open, when a write on the way or the final one failed.
  [[nodiscard]] Status close();

 private:
  ReplacementFile* file_ = nullptr;
  std::FILE* stream_ = nullptr;
#ifndef _WIN32
  char* text_ = nullptr;  // the memory the stream writes into
  std::size_t size_ = 0;
#endif
};

}  // namespace qv
