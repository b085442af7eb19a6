#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

// The three constants of the record format. Any values work as long as the
// writer and the reader share them; files made with another byteAddend or
// keyRotation do not read back, so these never change.
inline constexpr std::uint16_t recordSeed = 0x5AC3;  // start key, stored plain
inline constexpr std::uint8_t byteAddend = 0x3B;     // added before the XOR
inline constexpr unsigned keyRotation = 5;           // left, as 16 bits

constexpr std::uint16_t rotateKey(std::uint16_t key) {
  return static_cast<std::uint16_t>((key << keyRotation) |
                                    (key >> (16 - keyRotation)));
}

// The scrambled byte of plain under key, zero-extended. Each key waits for
// the byte scrambled with the key before it, so this XOR is on the critical
// path: on x86-64 it works on the byte register itself, which keeps the upper
// bits zero and spares the path the zero-extension a compiler otherwise puts
// there (three cycles a byte down to two, the cost of the key recurrence).
inline std::uint32_t scrambleByte(std::uint8_t plain, std::uint16_t key) {
  std::uint32_t s = static_cast<std::uint8_t>(plain + byteAddend);
#if defined(__x86_64__)
  asm("xorb %b1, %b0" : "+q"(s) : "q"(key));
#else
  s ^= static_cast<std::uint8_t>(key);
#endif
  return s;
}

// Scrambles count plain bytes in place, advancing key. The key always moves
// on with the scrambled byte, so writer and reader step through the same
// sequence. Unrolled by two: with one byte a turn the loop's own instructions
// compete with the key path for the same units.
inline void scrambleBytes(std::uint16_t& key, std::uint8_t* bytes,
                          std::size_t count) {
  std::uint16_t k = key;
#pragma GCC unroll 2
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t s = scrambleByte(bytes[i], k);
    bytes[i] = static_cast<std::uint8_t>(s);
    k = static_cast<std::uint16_t>(rotateKey(k) + s);
  }
  key = k;
}

// Unscrambles count bytes in place, advancing key with each byte as read.
// Unrolled by two for the same reason as scrambleBytes.
inline void unscrambleBytes(std::uint16_t& key, std::uint8_t* bytes,
                            std::size_t count) {
  std::uint16_t k = key;
#pragma GCC unroll 2
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t s = bytes[i];
    bytes[i] = static_cast<std::uint8_t>(
        static_cast<std::uint8_t>(s ^ static_cast<std::uint8_t>(k)) -
        byteAddend);
    k = static_cast<std::uint16_t>(rotateKey(k) + s);
  }
  key = k;
}

}  // namespace qv
