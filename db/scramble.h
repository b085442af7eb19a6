#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

namespace qv {

// The three constants of the record format. Any values work as long as the
// writer and the reader share them; files made with another byteAddend or
// keyRotation do not read back, so these never change.
inline constexpr std::uint16_t recordSeed = 0x5AC3;  // start key, stored plain
inline constexpr std::uint8_t byteAddend = 0x3B;     // added before the XOR
inline constexpr int keyRotation = 5;                // left, as 16 bits

constexpr std::uint16_t rotateKey(std::uint16_t key) {
  return std::rotl(key, keyRotation);
}

// Scrambles count plain bytes in place, advancing key: each byte has the
// addend added and is XORed with the key's low byte, and the key moves on by
// a rotation and the scrambled byte, so writer and reader step through the
// same sequence. Each key waits for the byte before it; the loops stay plain
// C++, since files are at most 41 KB and a faster loop would not show in
// the time of a whole run (bench/ measures both).
inline void scrambleBytes(std::uint16_t& key, std::uint8_t* bytes,
                          std::size_t count) {
  std::uint16_t k = key;
  for (std::size_t i = 0; i < count; ++i) {
    const auto s = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(bytes[i] + byteAddend) ^ k);
    bytes[i] = s;
    k = static_cast<std::uint16_t>(rotateKey(k) + s);
  }
  key = k;
}

// Unscrambles count bytes in place, advancing key with each byte as read.
inline void unscrambleBytes(std::uint16_t& key, std::uint8_t* bytes,
                            std::size_t count) {
  std::uint16_t k = key;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t s = bytes[i];
    bytes[i] = static_cast<std::uint8_t>(static_cast<std::uint8_t>(s ^ k) -
                                         byteAddend);
    k = static_cast<std::uint16_t>(rotateKey(k) + s);
  }
  key = k;
}

}  // namespace qv
