#pragma once

#include <cstdio>
#include <random>

#include "legacyimage/legacy_image.h"
#include "legacyimage/legacy_image_builder.h"

namespace qv::testing {

// Every slot occupied, with all 96 distinct profiles (slot i has the i mod
// 96th combination of type, call limit, line 2 and restricted), numbers of
// one to five digits and a fifth of the units out of service. Its database
// file is 12635 bytes, written in several pieces.
inline LegacyImage fullLegacyImage() {
  LegacyImageBuilder builder;
  builder.duplexActivityTimer(30).groupActivityTimer(255).channelCount(200);
  char digits[6];
  for (std::size_t i = 0; i < legacySlotCount; ++i) {
    std::snprintf(digits, sizeof digits, "%zu", (i * 7919) % 100000);
    builder.slot(i, LegacyEntry{static_cast<std::uint8_t>(i % 3 + 1),
                                static_cast<std::uint8_t>(i / 3 % 8),
                                (i / 24) % 2 == 1, (i / 48) % 2 == 1,
                                i % 5 != 0, digits,
                                static_cast<std::uint16_t>(i * 9 % 10000)});
  }
  return builder.image();
}

// Random bytes everywhere, then every slot made occupied: a non-zero type
// code and the marker nibble, all its other bits random.
inline LegacyImage randomSlotsImage(unsigned seed) {
  std::mt19937 random(seed);
  LegacyImage image;
  for (std::uint8_t& byte : image) byte = static_cast<std::uint8_t>(random());
  for (std::size_t i = 0; i < legacySlotCount; ++i) {
    std::uint8_t* slot = image.data() + legacySlotsOffset + legacySlotSize * i;
    if ((slot[0] & legacyTypeMask) == 0) slot[0] |= 1 + random() % 3;
    slot[legacyMarkerByte] = static_cast<std::uint8_t>(
        (slot[legacyMarkerByte] & ~legacyMarkerMask) | legacyMarker);
  }
  return image;
}

}  // namespace qv::testing
