#include "db/system_config.h"

#include <cstring>
#include <ctime>

#include "codec/tone_table.h"

namespace qv {

namespace {

std::uint8_t byteSum(const void* bytes, std::size_t count) {
  const auto* p = static_cast<const std::uint8_t*>(bytes);
  unsigned sum = 0;
  for (std::size_t i = 0; i < count; ++i) sum += p[i];
  return static_cast<std::uint8_t>(sum);
}

// Copies the older block's bytes [from, from + count) to the current block's
// bytes starting at to. Both blocks are handled as their file images.
void copyBytes(const SystemConfigV1& source, std::size_t from,
               SystemConfig& target, std::size_t to, std::size_t count) {
  std::memcpy(reinterpret_cast<std::uint8_t*>(&target) + to,
              reinterpret_cast<const std::uint8_t*>(&source) + from, count);
}

}  // namespace

void fillDefaultConfig(SystemConfig& config) {
  std::memset(&config, 0, sizeof config);

  std::memcpy(config.blockMark, "Ok", 2);
  std::memcpy(config.systemName, "NONAME", 7);
  config.createdAt = static_cast<std::int32_t>(std::time(nullptr));
  config.setting4 = 1;
  config.channelCount = 1;
  config.setting39 = 20;
  config.setting211 = 50;
  config.setting212 = 10;
  std::memcpy(config.siteName, "**SITE NAME**", 14);
  std::memset(config.setting40, 0xFF, sizeof config.setting40);
  std::memset(config.setting43, 0xFF, sizeof config.setting43);
  std::memset(config.restrictedTelcoPrefixes, 0xFF,
              sizeof config.restrictedTelcoPrefixes);
  std::memset(config.overrideTelcoPrefixes, 0xFF,
              sizeof config.overrideTelcoPrefixes);
  std::memset(config.dialString, 0xFF, sizeof config.dialString);
  config.dialString[0] = 0x77;  // the single dial symbol w
  std::memset(config.setting190, 0xFF, sizeof config.setting190);

  // Each per-channel entry of 213 is two empty five-digit fields.
  static constexpr std::uint8_t emptyChannelEntry[6] = {0x0F, 0xFF, 0xFF,
                                                        0x0F, 0xFF, 0xFF};
  for (int channel = 0; channel < channelSlots; ++channel) {
    std::memcpy(config.channelSetting213[channel], emptyChannelEntry, 6);
    config.channelTones[channel] = toneDivisor(defaultToneIndex);
  }

  config.setting208 = 6;
  config.setting209 = 20;
  config.setting210 = 5;
  config.setting677 = 10;
  config.setting678 = 0;
  config.setting679 = 10;
  config.setting680 = 0;
  config.setting681 = 0;
  config.setting682 = 10;
  config.setting683 = 10;
  config.setting684 = 85;
  config.setting685 = 2;
  config.setting662[0] = 0x7E;
  config.setting662[1] = 0x1E;

  sealConfig(config);
}

void sealConfig(SystemConfig& config) {
  const std::uint8_t sum = byteSum(&config, offsetof(SystemConfig, checksum));
  config.checksum = static_cast<std::uint8_t>(0x100 - sum);
}

std::int16_t configIsIntact(const SystemConfig& config) {
  return byteSum(&config, sizeof config) == 0 ? 1 : 0;
}

void upgradeConfigV1(const SystemConfigV1& source, SystemConfig& target) {
  fillDefaultConfig(target);

  // Mark, names, creation time and channel count; the older tone index at 39
  // is skipped and every later field moves up by one byte.
  copyBytes(source, 0, target, 0, 39);
  copyBytes(source, 40, target, 39, 140);
  std::memset(target.dialString, 0xFF, sizeof target.dialString);
  copyBytes(source, offsetof(SystemConfigV1, dialString), target,
            offsetof(SystemConfig, dialString), sizeof source.dialString);
  copyBytes(source, offsetof(SystemConfigV1, setting190), target,
            offsetof(SystemConfig, setting190), 439);
  copyBytes(source, offsetof(SystemConfigV1, setting661), target,
            offsetof(SystemConfig, setting661), 15);

  // Nothing bounds these two bytes of an older file: only the 16 channels
  // that exist get a tone, and an index outside the tone table leaves them
  // the default divisor.
  if (source.toneIndex < toneCount) {
    const int channelsInUse =
        target.channelCount < channelSlots ? target.channelCount : channelSlots;
    const std::uint16_t divisor = toneDivisor(source.toneIndex);
    for (int channel = 0; channel < channelsInUse; ++channel) {
      target.channelTones[channel] = divisor;
    }
  }

  sealConfig(target);
}

}  // namespace qv
