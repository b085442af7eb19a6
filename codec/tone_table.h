#pragma once

#include <cstdint>

namespace qv {

// The 45 selectable sub-audible tones, in tenths of a hertz. Entries 0..6 are
// seven tones given first; 7..44 are the standard set in ascending order, in
// which the first seven occur again (entries 18, 20, ..., 30).
inline constexpr int toneCount = 45;
extern const std::int16_t toneTable[toneCount];

// 123.0 Hz: the tone of every channel of a default configuration block.
inline constexpr std::int16_t defaultToneIndex = 3;

// 20,000,000 / entry: one tone period counted in cycles of a 2 MHz clock.
// Indexes outside 0..44 give the divisor of defaultToneIndex.
std::uint16_t toneDivisor(std::int16_t toneIndex);

// The first index whose entry equals 20,000,000 / divisor (truncated to 16
// bits); defaultToneIndex when none does, and for the divisor 0.
std::int16_t toneIndexOf(std::uint16_t divisor);

// Writes "NN (HHH.T Hz)" into a buffer of at least 14 bytes and returns its
// length (12 or 13). Indexes outside 0..44 are shown as defaultToneIndex.
int formatTone(std::int16_t toneIndex, char* text);

}  // namespace qv
