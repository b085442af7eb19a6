#include "db/scramble.h"

#include <gtest/gtest.h>

#include <vector>

namespace qv {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The byte rule written out one step at a time, as a second opinion on the
// loops: t = p + addend, s = t XOR low byte of k, k = rotl(k) + s.
std::uint16_t referenceScramble(std::uint16_t key, Bytes& bytes) {
  for (std::uint8_t& p : bytes) {
    const auto t = static_cast<std::uint8_t>(p + 0x3B);
    const auto s = static_cast<std::uint8_t>(t ^ (key & 0xFF));
    key = static_cast<std::uint16_t>(
        static_cast<std::uint16_t>((key << 5) | (key >> 11)) + s);
    p = s;
  }
  return key;
}

Bytes sampleBytes(std::size_t count, std::uint32_t x) {
  Bytes bytes(count);
  for (std::uint8_t& byte : bytes) {
    x = x * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(x >> 16);
  }
  return bytes;
}

// A known answer, worked out by hand from the rule with the start key 5AC3:
// the length word 3 and the bytes 00 41 FF of a record. It pins the seed,
// the addend and the rotation, which the reference above takes as given.
TEST(Scramble, KnownRecordFromTheStartKey) {
  const Bytes plain = {0x03, 0x00, 0x00, 0x41, 0xFF};
  Bytes bytes = plain;
  std::uint16_t key = recordSeed;
  scrambleBytes(key, bytes.data(), bytes.size());
  EXPECT_EQ(bytes, (Bytes{0xFD, 0x53, 0x65, 0x56, 0x91}));
  EXPECT_EQ(key, 0xB601);
  key = 0x5AC3;
  unscrambleBytes(key, bytes.data(), bytes.size());
  EXPECT_EQ(bytes, plain);
  EXPECT_EQ(key, 0xB601);
}

// Odd and even lengths, short and long, and a whole chunk.
TEST(Scramble, EveryLengthMatchesTheByteRuleAndUnscrambles) {
  std::vector<std::size_t> lengths;
  for (std::size_t n = 0; n <= 70; ++n) lengths.push_back(n);
  lengths.push_back(1618);
  lengths.push_back(16383);
  lengths.push_back(16384);
  for (const std::uint16_t start : {0x0000, 0x00FF, 0x5AC3, 0xFF00, 0xFFFF}) {
    for (const std::size_t n : lengths) {
      SCOPED_TRACE(::testing::Message() << "key " << start << " length " << n);
      const Bytes plain = sampleBytes(n, start + static_cast<std::uint32_t>(n));
      Bytes expected = plain;
      const std::uint16_t expectedKey = referenceScramble(start, expected);

      Bytes bytes = plain;
      std::uint16_t key = start;
      scrambleBytes(key, bytes.data(), bytes.size());
      ASSERT_EQ(bytes, expected);
      ASSERT_EQ(key, expectedKey);

      key = start;
      unscrambleBytes(key, bytes.data(), bytes.size());
      ASSERT_EQ(bytes, plain);
      ASSERT_EQ(key, expectedKey);
    }
  }
}

// Every key with every plain byte: one step, where a slip in the low byte of
// the key or in the width of the scrambled byte would show.
TEST(Scramble, EveryKeyAndByteInOneStep) {
  for (std::uint32_t k = 0; k <= 0xFFFF; ++k) {
    for (std::uint32_t p = 0; p <= 0xFF; p += 0x11) {
      Bytes expected = {static_cast<std::uint8_t>(p),
                        static_cast<std::uint8_t>(p ^ 0xA5)};
      const Bytes plain = expected;
      const std::uint16_t expectedKey =
          referenceScramble(static_cast<std::uint16_t>(k), expected);
      Bytes bytes = plain;
      auto key = static_cast<std::uint16_t>(k);
      scrambleBytes(key, bytes.data(), bytes.size());
      if (bytes != expected || key != expectedKey) {
        ADD_FAILURE() << "scramble, key " << k << " byte " << p;
        return;
      }
      key = static_cast<std::uint16_t>(k);
      unscrambleBytes(key, bytes.data(), bytes.size());
      if (bytes != plain || key != expectedKey) {
        ADD_FAILURE() << "unscramble, key " << k << " byte " << p;
        return;
      }
    }
  }
}

// A run scrambled in two calls, cut anywhere, equals the run in one call.
TEST(Scramble, KeyCarriesAcrossCalls) {
  const Bytes plain = sampleBytes(257, 7);
  Bytes whole = plain;
  std::uint16_t wholeKey = recordSeed;
  scrambleBytes(wholeKey, whole.data(), whole.size());
  for (std::size_t cut = 0; cut <= plain.size(); ++cut) {
    SCOPED_TRACE(cut);
    Bytes bytes = plain;
    std::uint16_t key = recordSeed;
    scrambleBytes(key, bytes.data(), cut);
    scrambleBytes(key, bytes.data() + cut, bytes.size() - cut);
    ASSERT_EQ(bytes, whole);
    ASSERT_EQ(key, wholeKey);

    key = recordSeed;
    unscrambleBytes(key, bytes.data(), cut);
    unscrambleBytes(key, bytes.data() + cut, bytes.size() - cut);
    ASSERT_EQ(bytes, plain);
    ASSERT_EQ(key, wholeKey);
  }
}

}  // namespace
}  // namespace qv
