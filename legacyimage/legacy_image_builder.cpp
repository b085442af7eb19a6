#include "legacyimage/legacy_image_builder.h"

#include <algorithm>
#include <cstdlib>

namespace qv {

LegacySlot encodeLegacySlot(const LegacyEntry& entry) {
  LegacySlot bytes{};
  bytes[0] = static_cast<std::uint8_t>(
      (entry.typeCode & legacyTypeMask) |
      (entry.inService ? legacyInService : 0) |
      (entry.line2 ? legacyLine2 : 0) |
      (entry.restricted ? legacyRestricted : 0) |
      (entry.callLimitCode << legacyCallLimitShift));

  // Positions 1 to 5 of the digit string at byte 1; odd positions are low
  // nibbles. Position 0, the high nibble of byte 1, stays 0.
  const char* digit = entry.digits;
  for (int position = 1; position <= 5; ++position) {
    const std::uint8_t nibble =
        (*digit >= '0' && *digit <= '9') ? *digit++ - '0' : 0x0F;
    std::uint8_t& byte = bytes[legacyDigitsByte + position / 2];
    byte = (position % 2 == 1)
               ? static_cast<std::uint8_t>((byte & 0xF0) | nibble)
               : static_cast<std::uint8_t>((byte & 0x0F) | (nibble << 4));
  }

  bytes[legacyMarkerByte] = legacyMarker;
  const unsigned page = entry.page % 10000;
  bytes[legacyPageByte] =
      static_cast<std::uint8_t>((page / 1000) << 4 | (page / 100 % 10));
  bytes[legacyPageByte + 1] =
      static_cast<std::uint8_t>((page / 10 % 10) << 4 | (page % 10));
  return bytes;
}

LegacyImageBuilder& LegacyImageBuilder::duplexActivityTimer(
    std::uint8_t seconds) {
  image_[legacyDuplexTimerOffset] = seconds;
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::groupActivityTimer(
    std::uint8_t seconds) {
  image_[legacyGroupTimerOffset] = seconds;
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::setting45(std::uint8_t value) {
  image_[legacySetting45Offset] = value;
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::channelCount(std::uint8_t count) {
  image_[legacyChannelCountOffset] = count;
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::subscriberId(std::uint8_t id) {
  image_[legacySubscriberIdOffset] = id;
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::slot(std::size_t index,
                                             const LegacySlot& bytes) {
  if (index >= legacySlotCount) std::abort();  // a mistake in the caller
  std::copy(bytes.begin(), bytes.end(),
            image_.begin() + legacySlotsOffset + legacySlotSize * index);
  return *this;
}

LegacyImageBuilder& LegacyImageBuilder::slot(std::size_t index,
                                             const LegacyEntry& entry) {
  return slot(index, encodeLegacySlot(entry));
}

}  // namespace qv
