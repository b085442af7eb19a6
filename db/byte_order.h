#pragma once

#include <bit>
#include <cstdint>

namespace qv {

// The records and the configuration block are kept in memory exactly as
// their file bytes, so multi-byte fields are only little-endian on disk if
// the host is. Every host this system targets is; a big-endian build fails
// here instead of writing files no controller reads.
static_assert(std::endian::native == std::endian::little,
              "in-memory records are the little-endian file image");

// The words that frame the records (the key, the length and the check word)
// and the two counts of the header are not part of a record image: they are
// stored and loaded a byte at a time, low byte first.
inline void storeWord(std::uint8_t* bytes, std::uint16_t word) {
  bytes[0] = static_cast<std::uint8_t>(word);
  bytes[1] = static_cast<std::uint8_t>(word >> 8);
}

inline std::uint16_t loadWord(const std::uint8_t* bytes) {
  return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

}  // namespace qv
