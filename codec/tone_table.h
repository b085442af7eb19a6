#pragma once

#include <cstdint>
#include <optional>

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
// bits): the tone a controller plays for the divisor. Nothing when no entry
// does, and for the divisor 0.
std::optional<std::int16_t> toneIndexSelectedBy(std::uint16_t divisor);

// toneIndexSelectedBy, with defaultToneIndex in place of nothing.
std::int16_t toneIndexOf(std::uint16_t divisor);

// Whether the divisor is toneDivisor of some index: what these tools write.
// Stricter than selecting a tone: 19981 selects 100.0 Hz, but the table's
// divisor of that tone is 20000.
bool isTableDivisor(std::uint16_t divisor);

// Writes "NN (HHH.T Hz)" into a buffer of at least 14 bytes and returns its
// length (12 or 13). Indexes outside 0..44 are shown as defaultToneIndex.
int formatTone(std::int16_t toneIndex, char* text);

}  // namespace qv
