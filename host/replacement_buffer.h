#pragma once

#include <array>
#include <streambuf>

#include "host/replacement_file.h"

namespace qv {

// A stream buffer that collects what a standard stream writes and hands it
// to a ReplacementFile in blocks, so a stream class can write a replacement
// without opening any file by name. A failed write of the file shows as a
// failed stream write (badbit); flush the stream before commit(), since
// the buffer is not flushed when it is destroyed.
class ReplacementBuffer : public std::streambuf {
 public:
  explicit ReplacementBuffer(ReplacementFile& file);

  ReplacementBuffer(const ReplacementBuffer&) = delete;
  ReplacementBuffer& operator=(const ReplacementBuffer&) = delete;

 protected:
  int_type overflow(int_type c) override;
  std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  int sync() override;

 private:
  bool writeOut();  // the collected bytes, then an empty buffer

  ReplacementFile& file_;
  std::array<char, 16384> buffer_;  // a whole database chunk at a time
};

}  // namespace qv
