#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace qv {

// The database image of a QV-410 controller: exactly 7811 bytes, addressed by
// byte offset. The converter reads the bytes named below and no others.
inline constexpr std::size_t legacyImageSize = 7811;
using LegacyImage = std::array<std::uint8_t, legacyImageSize>;

inline constexpr std::size_t legacyDuplexTimerOffset = 44;  // seconds
inline constexpr std::size_t legacySetting45Offset = 45;
inline constexpr std::size_t legacyChannelCountOffset = 71;  // 16 and up: 16
inline constexpr std::size_t legacySubscriberIdOffset = 89;
inline constexpr std::size_t legacySlotsOffset = 97;
inline constexpr std::size_t legacyGroupTimerOffset = 7808;  // seconds

// Subscriber slot i starts at legacySlotsOffset + legacySlotSize * i.
//   byte 0    attributes: bits 0-1 type code (0 empty, 1 Half-Duplex,
//             2 Full-Duplex, 3 Group), bit 2 in service, bit 3 line 2,
//             bit 4 restricted, bits 5-7 call limit code
//   bytes 1-3 digit positions 0 to 5, high nibble first; positions 1 to 5
//             hold the subscriber's digits, position 0 is not read
//   byte 4    marker: low nibble 0xD in every occupied slot
//   bytes 5-6 page number as four packed BCD digits, thousands first
inline constexpr std::size_t legacySlotCount = 1100;
inline constexpr std::size_t legacySlotSize = 7;
static_assert(legacySlotsOffset + legacySlotSize * legacySlotCount == 7797,
              "the last slot ends at offset 7796");
static_assert(legacyGroupTimerOffset < legacyImageSize);

inline constexpr std::uint8_t legacyTypeMask = 0x03;
inline constexpr std::uint8_t legacyInService = 0x04;
inline constexpr std::uint8_t legacyLine2 = 0x08;
inline constexpr std::uint8_t legacyRestricted = 0x10;
inline constexpr unsigned legacyCallLimitShift = 5;
inline constexpr std::size_t legacyDigitsByte = 1;
inline constexpr std::size_t legacyMarkerByte = 4;
inline constexpr std::uint8_t legacyMarkerMask = 0x0F;
inline constexpr std::uint8_t legacyMarker = 0x0D;
inline constexpr std::size_t legacyPageByte = 5;

}  // namespace qv
