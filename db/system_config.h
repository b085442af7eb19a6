#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "db/byte_order.h"

namespace qv {

inline constexpr int channelSlots = 16;
inline constexpr int telcoPrefixEntries = 8;
inline constexpr int telcoPrefixBytes = 8;  // 16 packed digit positions

#pragma pack(push, 1)

// The controller-wide settings of a database, 722 bytes and a checksum byte
// that makes all 723 bytes sum to 0 modulo 256. The struct is the file image.
// Fields named settingNNN (by their offset) are controller settings that this
// system only defaults and carries through.
struct SystemConfig {
  char blockMark[2];  // "Ok", no terminator
  std::uint8_t setting2;
  std::uint8_t setting3;
  std::uint8_t setting4;
  char siteName[20];
  char systemName[8];       // database name, no terminator when it has 8
  std::int32_t createdAt;   // seconds since 1970-01-01 00:00 UTC
  std::uint8_t channelCount;  // channels 0 .. channelCount - 1 are in use
  std::uint8_t setting38;
  std::uint8_t setting39;
  std::uint8_t setting40[3];
  std::uint8_t setting43[8];
  std::uint8_t restrictedTelcoPrefixes[telcoPrefixEntries][telcoPrefixBytes];
  std::uint8_t overrideTelcoPrefixes[telcoPrefixEntries][telcoPrefixBytes];
  std::uint8_t dialString[11];  // dial-symbol codes, FF after the last
  std::uint8_t setting190[18];
  std::uint8_t setting208;
  std::uint8_t setting209;
  std::uint8_t setting210;
  std::uint8_t setting211;
  std::uint8_t setting212;
  std::uint8_t channelSetting213[channelSlots][6];
  std::uint8_t channelSetting309[channelSlots][20];
  std::uint16_t channelTones[channelSlots];  // tone divisor of each channel
  std::uint8_t setting661;
  std::uint8_t setting662[2];
  std::uint8_t setting664[12];
  std::uint8_t reserved676;
  std::uint8_t setting677;
  std::uint8_t setting678;
  std::uint8_t setting679;
  std::uint8_t setting680;
  std::uint8_t setting681;
  std::uint8_t setting682;
  std::uint8_t setting683;
  std::uint8_t setting684;
  std::uint8_t setting685;
  std::uint8_t reserved686[36];
  std::uint8_t checksum;
};

// The older block of version-1 files: one tone index for all channels instead
// of per-channel divisors, a 4-byte dial string, 20 bytes of its own at the
// end, and nothing for bytes 676..721 of the current block.
struct SystemConfigV1 {
  char blockMark[2];
  std::uint8_t setting2;
  std::uint8_t setting3;
  std::uint8_t setting4;
  char siteName[20];
  char systemName[8];
  std::int32_t createdAt;
  std::uint8_t channelCount;
  std::uint8_t setting38;
  std::uint8_t toneIndex;  // shared by all channels in use
  std::uint8_t setting39;
  std::uint8_t setting40[3];
  std::uint8_t setting43[8];
  std::uint8_t restrictedTelcoPrefixes[telcoPrefixEntries][telcoPrefixBytes];
  std::uint8_t overrideTelcoPrefixes[telcoPrefixEntries][telcoPrefixBytes];
  std::uint8_t dialString[4];
  std::uint8_t setting190[18];
  std::uint8_t setting208;
  std::uint8_t setting209;
  std::uint8_t setting210;
  std::uint8_t setting211;
  std::uint8_t setting212;
  std::uint8_t channelSetting213[channelSlots][6];
  std::uint8_t channelSetting309[channelSlots][20];
  std::uint8_t setting661;
  std::uint8_t setting662[2];
  std::uint8_t setting664[12];
  std::uint8_t v1Setting638[20];
  std::uint8_t checksum;
};

#pragma pack(pop)

inline constexpr std::size_t configSize = 723;    // with the checksum byte
inline constexpr std::size_t configV1Size = 659;  // with the checksum byte
static_assert(sizeof(SystemConfig) == configSize);
static_assert(sizeof(SystemConfigV1) == configV1Size);

static_assert(offsetof(SystemConfig, siteName) == 5);
static_assert(offsetof(SystemConfig, systemName) == 25);
static_assert(offsetof(SystemConfig, createdAt) == 33);
static_assert(offsetof(SystemConfig, channelCount) == 37);
static_assert(offsetof(SystemConfig, setting39) == 39);
static_assert(offsetof(SystemConfig, restrictedTelcoPrefixes) == 51);
static_assert(offsetof(SystemConfig, overrideTelcoPrefixes) == 115);
static_assert(offsetof(SystemConfig, dialString) == 179);
static_assert(offsetof(SystemConfig, setting190) == 190);
static_assert(offsetof(SystemConfig, setting208) == 208);
static_assert(offsetof(SystemConfig, channelSetting213) == 213);
static_assert(offsetof(SystemConfig, channelSetting309) == 309);
static_assert(offsetof(SystemConfig, channelTones) == 629);
static_assert(offsetof(SystemConfig, setting661) == 661);
static_assert(offsetof(SystemConfig, setting664) == 664);
static_assert(offsetof(SystemConfig, reserved676) == 676);
static_assert(offsetof(SystemConfig, setting677) == 677);
static_assert(offsetof(SystemConfig, setting685) == 685);
static_assert(offsetof(SystemConfig, reserved686) == 686);
static_assert(offsetof(SystemConfig, checksum) == 722);

static_assert(offsetof(SystemConfigV1, toneIndex) == 39);
static_assert(offsetof(SystemConfigV1, setting39) == 40);
static_assert(offsetof(SystemConfigV1, dialString) == 180);
static_assert(offsetof(SystemConfigV1, setting190) == 184);
static_assert(offsetof(SystemConfigV1, setting661) == 623);
static_assert(offsetof(SystemConfigV1, v1Setting638) == 638);
static_assert(offsetof(SystemConfigV1, checksum) == 658);

// Gives every byte its default, sets createdAt to the current time, seals.
void fillDefaultConfig(SystemConfig& config);

// The bytes of a configuration block of either layout summed modulo 256:
// 0 when its checksum byte seals it. Over the bytes before the checksum
// byte, the value the checksum byte must cancel.
std::uint8_t configByteSum(std::span<const std::uint8_t> bytes);

// Stores the checksum byte that makes the 723 bytes sum to 0 modulo 256.
void sealConfig(SystemConfig& config);

// 1 when the 723 bytes sum to 0 modulo 256, else 0.
std::int16_t configIsIntact(const SystemConfig& config);

// Fills the current block from an older one read from a version-1 file, with
// defaults where the older block has nothing, and seals it.
void upgradeConfigV1(const SystemConfigV1& source, SystemConfig& target);

}  // namespace qv
