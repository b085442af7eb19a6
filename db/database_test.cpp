#include "db/database.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace qv {
namespace {

const std::uint8_t defaultProfileBytes[9] = {0x00, 0x58, 0x02, 0x14, 0x07,
                                             0x00, 0x14, 0x00, 0x00};

TEST(Records, DefaultProfileBytes) {
  EXPECT_EQ(std::memcmp(&defaultProfile, defaultProfileBytes, 9), 0);
  Profile profile;
  std::memset(&profile, 0xA5, sizeof profile);
  initProfile(profile);
  EXPECT_EQ(std::memcmp(&profile, defaultProfileBytes, 9), 0);
}

TEST(Records, SecureSpeechSitsInBitsThreeToSix) {
  Profile profile = defaultProfile;
  profile.options |= static_cast<std::uint8_t>(4 << secureSpeechShift);
  EXPECT_EQ(profile.options, 0x27);
}

TEST(Records, SubscriberNumberIsUnalignedLittleEndian) {
  Subscriber subscriber;
  std::memset(&subscriber, 0xA5, sizeof subscriber);
  initSubscriber(subscriber);
  const std::uint8_t zero[10] = {};
  EXPECT_EQ(std::memcmp(&subscriber, zero, 10), 0);

  subscriber.number = 0x11223344;
  subscriber.page = -2;
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&subscriber);
  const std::uint8_t expected[10] = {0, 0x44, 0x33, 0x22, 0x11,
                                     0, 0xFE, 0xFF, 0,    0};
  EXPECT_EQ(std::memcmp(bytes, expected, 10), 0);
}

TEST(Database, FreshDatabaseHoldsTheDefaults) {
  const auto database = std::make_unique<Database>();
  const DatabaseTables& tables = database->tables;
  EXPECT_EQ(tables.subscriberCount, 0);
  EXPECT_EQ(tables.profileCount, 1);
  for (const Profile& profile : tables.profiles)
    EXPECT_EQ(std::memcmp(&profile, defaultProfileBytes, 9), 0);
  const std::uint8_t zero[10] = {};
  for (const Subscriber& subscriber : tables.subscribers)
    EXPECT_EQ(std::memcmp(&subscriber, zero, 10), 0);

  SystemConfig expected;
  fillDefaultConfig(expected);
  expected.createdAt = tables.config.createdAt;
  sealConfig(expected);
  EXPECT_EQ(std::memcmp(&tables.config, &expected, sizeof expected), 0);
  EXPECT_EQ(configIsIntact(tables.config), 1);
}

TEST(Database, ResetRestoresCountsProfileZeroAndConfig) {
  DatabaseTables tables;
  tables.subscriberCount = 12;
  tables.profileCount = 7;
  tables.profiles[0].type = 2;
  tables.profiles[5].type = 1;
  tables.config.channelCount = 9;
  tables.resetToDefaults();
  EXPECT_EQ(tables.subscriberCount, 0);
  EXPECT_EQ(tables.profileCount, 1);
  EXPECT_EQ(std::memcmp(&tables.profiles[0], defaultProfileBytes, 9), 0);
  EXPECT_EQ(tables.profiles[5].type, 1);  // only slot 0 is reset
  EXPECT_EQ(tables.config.channelCount, 1);
  EXPECT_EQ(configIsIntact(tables.config), 1);
}

}  // namespace
}  // namespace qv
