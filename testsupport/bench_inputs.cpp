#include "testsupport/bench_inputs.h"

#include <cstdio>

#include "legacyimage/legacy_image_builder.h"

namespace qv::bench {

std::unique_ptr<Database> fullDatabase(std::uint16_t subscriberCount) {
  auto database = std::make_unique<Database>();
  DatabaseTables& tables = database->tables;
  tables.subscriberCount = subscriberCount;
  tables.profileCount = maxProfiles;
  for (std::uint16_t i = 0; i < subscriberCount; ++i) {
    Subscriber subscriber{};
    subscriber.flags = static_cast<std::uint8_t>(i & flagPlus);
    subscriber.number = 1 + 27 * i;
    subscriber.id = static_cast<std::uint8_t>(i * 7);
    subscriber.page = static_cast<std::int16_t>(i * 37 % 10000);
    subscriber.enabled = static_cast<std::uint8_t>(i % 5 != 0);
    subscriber.profile = static_cast<std::uint8_t>(i % maxProfiles);
    tables.subscribers[i] = subscriber;
  }
  for (std::uint16_t i = 0; i < maxProfiles; ++i) {
    Profile profile = defaultProfile;
    profile.type = static_cast<std::uint8_t>(i % 3);
    profile.callLimit = static_cast<std::uint16_t>(60 + 30 * i);
    profile.options = static_cast<std::uint8_t>(
        optionLine1 | (i % 2 != 0 ? optionLine2 : 0) |
        (i % 4 == 0 ? optionMobileToMobile : 0) |
        (i % 5) << secureSpeechShift | (i % 3 == 0 ? optionCourtesyBeep : 0));
    profile.restrictedPrefixMask = static_cast<std::uint8_t>(i * 5);
    profile.overridePrefixMask = static_cast<std::uint8_t>(~i);
    tables.profiles[i] = profile;
  }
  SystemConfig& config = tables.config;
  for (int entry = 0; entry < telcoPrefixEntries; ++entry) {
    for (int byte = 0; byte < telcoPrefixBytes; ++byte) {
      const auto digits = static_cast<std::uint8_t>(
          ((entry + 2 * byte) % 10) << 4 | (entry + 2 * byte + 1) % 10);
      config.restrictedTelcoPrefixes[entry][byte] = digits;
      config.overrideTelcoPrefixes[entry][byte] = digits;
    }
  }
  sealConfig(config);
  return database;
}

LegacyImage legacyImage(std::size_t slotCount, std::size_t profileCount) {
  LegacyImageBuilder builder;
  builder.duplexActivityTimer(20).groupActivityTimer(30).channelCount(12).subscriberId(7);
  for (std::size_t i = 0; i < slotCount && i < legacySlotCount; ++i) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%05zu", (i * 7919 + 13) % 100000);
    // 37 is prime to 96 and its divisors: the slots meet profileCount
    // combinations of type, call limit code, line 2 and restricted, in a
    // scattered order.
    const std::size_t c = profileCount > 1 ? i * 37 % profileCount : 5;
    const LegacyEntry entry = {static_cast<std::uint8_t>(1 + c % 3),
                               static_cast<std::uint8_t>(c / 3 % 8),
                               c / 24 % 2 != 0,
                               c / 48 % 2 != 0,
                               i % 7 != 0,
                               digits,
                               static_cast<std::uint16_t>(i * 37 % 10000)};
    builder.slot(i, entry);
  }
  return builder.image();
}

}  // namespace qv::bench
