#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "legacyimage/legacy_image.h"

namespace qv {

using LegacySlot = std::array<std::uint8_t, legacySlotSize>;

// One subscriber as the legacy controller held it.
struct LegacyEntry {
  std::uint8_t typeCode;       // 1 Half-Duplex, 2 Full-Duplex, 3 Group
  std::uint8_t callLimitCode;  // 0 to 7
  bool line2;
  bool restricted;
  bool inService;
  const char* digits;  // 0 to 5 decimal digits, leading zeros count
  std::uint16_t page;  // 0 to 9999
};

// The seven slot bytes of an entry: digits from position 1 on, 0xF after
// the last, position 0 zero, marker 0x0D, page in packed BCD. Encoded here
// by hand, independently of the codecs the converter uses.
LegacySlot encodeLegacySlot(const LegacyEntry& entry);

// Builds QV-410 images for tests and for the bundled sample. Starts from an
// image of zero bytes, in which no slot is occupied.
class LegacyImageBuilder {
 public:
  LegacyImageBuilder& duplexActivityTimer(std::uint8_t seconds);
  LegacyImageBuilder& groupActivityTimer(std::uint8_t seconds);
  LegacyImageBuilder& setting45(std::uint8_t value);
  LegacyImageBuilder& channelCount(std::uint8_t count);
  LegacyImageBuilder& subscriberId(std::uint8_t id);
  LegacyImageBuilder& slot(std::size_t index, const LegacySlot& bytes);
  LegacyImageBuilder& slot(std::size_t index, const LegacyEntry& entry);

  const LegacyImage& image() const { return image_; }

 private:
  LegacyImage image_{};
};

}  // namespace qv
