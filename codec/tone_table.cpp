#include "codec/tone_table.h"

#include <cstdio>

namespace qv {

const std::int16_t toneTable[toneCount] = {
    1000, 1072, 1148, 1230, 1318, 1413, 1514,              // the first seven
    670,  719,  744,  770,  797,  825,  854,  885,  915,   // standard set
    948,  974,  1000, 1035, 1072, 1109, 1148, 1188, 1230,
    1273, 1318, 1365, 1413, 1462, 1514, 1567, 1622, 1679,
    1738, 1799, 1862, 1928, 2035, 2107, 2181, 2257, 2336,
    2418, 2503,
};

namespace {

constexpr std::uint32_t clockCyclesTenthHz = 20'000'000;  // 2 MHz in tenths

// Callers only pass 0..44; anything else falls back to the default tone so
// that no index can read outside the table.
std::int16_t toneEntry(std::int16_t toneIndex) {
  if (toneIndex < 0 || toneIndex >= toneCount) toneIndex = defaultToneIndex;
  return toneTable[toneIndex];
}

}  // namespace

std::uint16_t toneDivisor(std::int16_t toneIndex) {
  const auto entry = static_cast<std::uint32_t>(toneEntry(toneIndex));
  return static_cast<std::uint16_t>(clockCyclesTenthHz / entry);
}

std::optional<std::int16_t> toneIndexSelectedBy(std::uint16_t divisor) {
  if (divisor == 0) return std::nullopt;
  const auto quotient =
      static_cast<std::uint16_t>(clockCyclesTenthHz / divisor);
  for (std::int16_t index = 0; index < toneCount; ++index) {
    if (static_cast<std::uint16_t>(toneTable[index]) == quotient) return index;
  }
  return std::nullopt;
}

std::int16_t toneIndexOf(std::uint16_t divisor) {
  return toneIndexSelectedBy(divisor).value_or(defaultToneIndex);
}

bool isTableDivisor(std::uint16_t divisor) {
  for (std::int16_t index = 0; index < toneCount; ++index)
    if (toneDivisor(index) == divisor) return true;
  return false;
}

int formatTone(std::int16_t toneIndex, char* text) {
  if (toneIndex < 0 || toneIndex >= toneCount) toneIndex = defaultToneIndex;
  const std::int16_t entry = toneTable[toneIndex];
  // Display numbers 07..09 are never used: the standard tones are 10..47.
  const int displayNumber = toneIndex < 7 ? toneIndex : toneIndex + 3;
  return std::snprintf(text, 14, "%02d (%d.%d Hz)", displayNumber, entry / 10,
                       entry % 10);
}

}  // namespace qv
