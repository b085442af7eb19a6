#include "db/system_config.h"

#include <gtest/gtest.h>

#include <cstring>

#include "codec/tone_table.h"

namespace qv {
namespace {

std::uint8_t* bytesOf(SystemConfig& config) {
  return reinterpret_cast<std::uint8_t*>(&config);
}

// The default block as a list of (offset, bytes) runs, independent of the
// struct: every byte not listed is 0.
SystemConfig handMadeDefault() {
  SystemConfig config;
  std::uint8_t* b = bytesOf(config);
  std::memset(b, 0, sizeof config);
  b[0] = 'O';
  b[1] = 'k';
  b[4] = 1;
  std::memcpy(b + 5, "**SITE NAME**", 13);
  std::memcpy(b + 25, "NONAME", 6);
  b[37] = 1;
  b[39] = 20;
  std::memset(b + 40, 0xFF, 179 + 11 - 40);
  b[179] = 0x77;
  std::memset(b + 190, 0xFF, 18);
  const std::uint8_t tail208[] = {6, 20, 5, 50, 10};
  std::memcpy(b + 208, tail208, 5);
  for (int i = 0; i < 16; ++i) {
    const std::uint8_t entry[6] = {0x0F, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF};
    std::memcpy(b + 213 + 6 * i, entry, 6);
    b[629 + 2 * i] = 0x84;
    b[630 + 2 * i] = 0x3F;
  }
  b[662] = 0x7E;
  b[663] = 0x1E;
  const std::uint8_t tail677[] = {10, 0, 10, 0, 0, 10, 10, 85, 2};
  std::memcpy(b + 677, tail677, 9);
  return config;
}

TEST(SystemConfig, DefaultBlockByteForByte) {
  SystemConfig config;
  std::memset(&config, 0xA5, sizeof config);
  fillDefaultConfig(config);
  EXPECT_EQ(configIsIntact(config), 1);

  config.createdAt = 0;
  sealConfig(config);
  EXPECT_EQ(config.checksum, 0x3E);

  SystemConfig expected = handMadeDefault();
  expected.checksum = 0x3E;
  for (std::size_t i = 0; i < sizeof config; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(bytesOf(config)[i], bytesOf(expected)[i]);
  }
}

TEST(SystemConfig, ChecksumFollowsCreationTime) {
  SystemConfig config;
  fillDefaultConfig(config);
  config.createdAt = 0x01020304;
  sealConfig(config);
  EXPECT_EQ(config.checksum, static_cast<std::uint8_t>(0x3E - 1 - 2 - 3 - 4));
}

TEST(SystemConfig, AnyChangedByteBreaksTheSeal) {
  SystemConfig config;
  fillDefaultConfig(config);
  for (std::size_t i = 0; i < sizeof config; ++i) {
    SCOPED_TRACE(i);
    bytesOf(config)[i] ^= 0x10;
    EXPECT_EQ(configIsIntact(config), 0);
    bytesOf(config)[i] ^= 0x10;
  }
  EXPECT_EQ(configIsIntact(config), 1);

  std::memset(&config, 0, sizeof config);
  EXPECT_EQ(configIsIntact(config), 1);
}

SystemConfigV1 olderBlock(std::uint8_t channelCount, std::uint8_t toneIndex) {
  SystemConfigV1 older;
  auto* b = reinterpret_cast<std::uint8_t*>(&older);
  for (std::size_t i = 0; i < sizeof older; ++i)
    b[i] = static_cast<std::uint8_t>(i * 7 + 1);
  std::memcpy(older.blockMark, "Ok", 2);
  std::memcpy(older.siteName, "HILLTOP", 8);
  std::memcpy(older.systemName, "ABCDEFGH", 8);
  older.createdAt = 123456789;
  older.channelCount = channelCount;
  older.toneIndex = toneIndex;
  return older;
}

TEST(SystemConfig, UpgradeMovesEveryOlderFieldToItsPlace) {
  const SystemConfigV1 older = olderBlock(3, 7);
  SystemConfig config;
  upgradeConfigV1(older, config);
  const auto* src = reinterpret_cast<const std::uint8_t*>(&older);
  const std::uint8_t* dst = bytesOf(config);

  struct Run {
    std::size_t from, to, count;
  } runs[] = {{0, 0, 39}, {40, 39, 140}, {180, 179, 4},
              {184, 190, 439}, {623, 661, 15}};
  for (const Run& run : runs) {
    SCOPED_TRACE(run.from);
    EXPECT_EQ(std::memcmp(src + run.from, dst + run.to, run.count), 0);
  }
  for (std::size_t i = 183; i < 190; ++i) EXPECT_EQ(dst[i], 0xFF) << i;
  const std::uint8_t tail677[] = {10, 0, 10, 0, 0, 10, 10, 85, 2};
  EXPECT_EQ(std::memcmp(dst + 677, tail677, 9), 0);
  for (std::size_t i = 686; i < 722; ++i) EXPECT_EQ(dst[i], 0) << i;
  EXPECT_EQ(dst[676], 0);
  EXPECT_EQ(std::int32_t{config.createdAt}, 123456789);
  EXPECT_EQ(configIsIntact(config), 1);
}

TEST(SystemConfig, UpgradeGivesTheOlderToneToChannelsInUse) {
  struct Case {
    std::uint8_t channelCount;
    std::uint8_t toneIndex;
    int tonedChannels;
    std::uint16_t divisor;
  } cases[] = {
      {3, 7, 3, 29850},    {0, 7, 0, 16260},    {16, 44, 16, 7990},
      {1, 24, 1, 16260},   // repeats the frequency of the default index 3
      {17, 7, 16, 29850},  // only the 16 channels that exist get a tone
      {255, 0, 16, 20000},
      {5, 45, 0, 16260},   // no such tone: channels keep the default
      {5, 255, 0, 16260},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << int(c.channelCount) << "/"
                                    << int(c.toneIndex));
    SystemConfig config;
    upgradeConfigV1(olderBlock(c.channelCount, c.toneIndex), config);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ(std::uint16_t{config.channelTones[i]},
                i < c.tonedChannels ? c.divisor : 16260) << i;
    }
    EXPECT_EQ(config.channelCount, c.channelCount);
    EXPECT_EQ(configIsIntact(config), 1);
  }
}

}  // namespace
}  // namespace qv
