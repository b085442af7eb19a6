/*
 * Collects stream output in a fixed array and hands it to the file in blocks. writeOut() empties
 * the array when it is full, ahead of a large block and on a flush, which keeps the bytes in
 * order.
 */
#include "host/replacement_buffer.h"

#include <cstring>

namespace qv {

ReplacementBuffer::ReplacementBuffer(ReplacementFile& file) : file_(file) {
  setp(buffer_.data(), buffer_.data() + buffer_.size());
}

bool ReplacementBuffer::writeOut() {
  const auto count = static_cast<std::size_t>(pptr() - pbase());
  // Moves only the pointers, so count is taken first and the bytes still stand for the write; a
  // failed write leaves the buffer empty too.
  setp(buffer_.data(), buffer_.data() + buffer_.size());
  return count == 0 || file_.write(buffer_.data(), count) == statusOk;
}

ReplacementBuffer::int_type ReplacementBuffer::overflow(int_type c) {
  if (!writeOut()) return traits_type::eof();
  // With eof there is no character to store, only the emptying.
  if (traits_type::eq_int_type(c, traits_type::eof()))
    return traits_type::not_eof(c);
  *pptr() = traits_type::to_char_type(c);
  pbump(1);
  return c;
}

// Blocks at least as large as the buffer go straight to the file after
// what is collected; smaller ones are collected.
std::streamsize ReplacementBuffer::xsputn(const char* bytes,
                                          std::streamsize count) {
  if (count <= epptr() - pptr()) {
    std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
    pbump(static_cast<int>(count));
    return count;
  }
  if (!writeOut()) return 0;
  // The whole buffer is free here: 16383 bytes are collected, 16384 bypass it.
  if (count >= static_cast<std::streamsize>(buffer_.size())) {
    return file_.write(bytes, static_cast<std::size_t>(count)) == statusOk
               ? count
               : 0;
  }
  std::memcpy(pptr(), bytes, static_cast<std::size_t>(count));
  pbump(static_cast<int>(count));
  return count;
}

int ReplacementBuffer::sync() { return writeOut() ? 0 : -1; }

}  // namespace qv
