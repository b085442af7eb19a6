#pragma once

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <span>
#include <streambuf>

#include "db/status.h"

namespace qv {

// A record on the stream, n data bytes (0 to 65535), words little-endian:
//   seed word (plain) | length n (scrambled) | n data bytes (scrambled) |
//   check word (plain: the key after the last data byte)
// Length and data are scrambled as one run with one running key that starts
// afresh at the seed of each record. A record takes n + 6 bytes.
inline constexpr std::size_t recordDataOffset = 4;   // seed and length words
inline constexpr std::size_t recordFramingSize = 6;  // and the check word

// Output file stream that writes scrambled records.
class oqvstr : public std::ofstream {
 public:
  // Opens for writing in binary mode, emptying an existing file. A failed
  // open leaves the stream failed, and every write then returns -1.
  explicit oqvstr(const char* fileName);

  // Writes into output instead of a file of its own; the file stream part
  // stays closed. This is how a file that was created exclusively is
  // written through its one descriptor (a ReplacementBuffer): opening it
  // again by name would follow whatever link had taken the name meanwhile.
  // End with flush(), not close(): there is no file of its own to close.
  explicit oqvstr(std::streambuf& output);

  [[nodiscard]] Status writeRecord(const void* data, std::uint16_t length);

  // Scrambles a copy of count bytes, continuing the current key, and writes
  // it with one call; the caller's bytes are never changed.
  [[nodiscard]] Status writeScrambled(const void* bytes, std::uint16_t count);

  std::uint16_t key;  // running key of the record being written
};

// Input file stream that reads scrambled records.
class iqvstr : public std::ifstream {
 public:
  explicit iqvstr(const char* fileName);

  // Reads from bytes already in memory (a file handed over whole) instead of
  // a file; source must outlive the stream.
  explicit iqvstr(std::streambuf& source);

  // Reads through buffer instead of a buffer of the stream's own; buffer
  // must outlive the stream. One that is larger than the file reads the
  // whole file with one call.
  iqvstr(const char* fileName, std::span<char> buffer);

  // Reads one record into destination, which holds capacity bytes; length
  // gets the decoded data length. Fails on a short file, on a length above
  // the capacity (nothing read into destination then) and on a check word
  // that differs from the final key.
  [[nodiscard]] Status readRecord(void* destination, std::uint16_t capacity,
                                  std::uint16_t& length);

  // Reads count bytes with one call and unscrambles them in place.
  [[nodiscard]] Status readScrambled(void* destination, std::uint16_t count);

  std::uint16_t key;  // running key of the record being read
};

}  // namespace qv
