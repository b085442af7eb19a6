#include "upconv/legacy_converter.h"

#include <cstdlib>
#include <cstring>

#include "codec/digit_string.h"
#include "codec/subscriber_number.h"
#include "db/system_config.h"

namespace qv {

LegacyConverter::LegacyConverter(const char* name, Database& database,
                                 const LegacyImage& image)
    : database(database), image(image), name{} {
  std::strncpy(this->name, name, sizeof this->name - 1);
}

void LegacyConverter::convert() {
  // Profile 0 still holds the default; the first profile added replaces it.
  database.tables.profileCount = 0;
  convertSystemFields();
  for (std::size_t index = 0; index < legacySlotCount; ++index) {
    const std::size_t offset = legacySlotsOffset + legacySlotSize * index;
    convertSlot(std::span<const std::uint8_t, legacySlotSize>(
        image.data() + offset, legacySlotSize));
  }
  sortSubscribers();
  // No occupied slot: the database keeps just the default profile.
  if (database.tables.profileCount == 0) database.tables.profileCount = 1;
}

void LegacyConverter::convertSystemFields() {
  SystemConfig& config = database.tables.config;
  // Eight characters fill the field with no terminator.
  std::memset(config.systemName, 0, sizeof config.systemName);
  std::memcpy(config.systemName, name,
              strnlen(name, sizeof config.systemName));
  const std::uint8_t channels = image[legacyChannelCountOffset];
  config.channelCount = channels < channelSlots ? channels : channelSlots;
  config.setting39 = image[legacySetting45Offset];
  sealConfig(config);
}

void LegacyConverter::convertSlot(
    std::span<const std::uint8_t, legacySlotSize> slot) {
  const std::uint8_t attributes = slot[0];
  const std::uint8_t typeCode = attributes & legacyTypeMask;
  if (typeCode == 0) return;
  if ((slot[legacyMarkerByte] & legacyMarkerMask) != legacyMarker) return;
  DatabaseTables& tables = database.tables;
  // Cannot happen for an image (1100 slots), but a table never overflows.
  if (tables.subscriberCount >= maxSubscribers) return;

  Profile profile;
  initProfile(profile);
  profile.type = legacyTypeMap[typeCode];
  profile.callLimit = legacyCallLimits[attributes >> legacyCallLimitShift];
  profile.activityTimer = profile.type == 2 ? image[legacyGroupTimerOffset]
                                            : image[legacyDuplexTimerOffset];
  profile.options = static_cast<std::uint8_t>(
      (profile.options & ~optionLine2) | optionLine1 |
      ((attributes & legacyLine2) != 0 ? optionLine2 : 0));
  profile.restrictedPrefixMask = (attributes & legacyRestricted) != 0 ? 1 : 0;

  // Digit positions 1 to 5; a nibble that is no digit is passed over, not
  // taken as the end of the number.
  char digits[6];
  std::size_t length = 0;
  for (std::int16_t position = 1; position <= 5; ++position) {
    const std::uint8_t nibble =
        getNibble(slot.data() + legacyDigitsByte, position);
    if (nibble <= 9) digits[length++] = static_cast<char>('0' + nibble);
  }
  digits[length] = '\0';

  Subscriber subscriber;
  initSubscriber(subscriber);
  std::int32_t number = 0;
  parseSubscriberNumber(number, digits);
  subscriber.number = number;
  subscriber.id = image[legacySubscriberIdOffset];
  std::uint16_t page = 0;
  bcdToInt(slot.data() + legacyPageByte, page);
  subscriber.page = static_cast<std::int16_t>(page);  // at most 16665
  subscriber.enabled = (attributes & legacyInService) != 0 ? 1 : 0;
  subscriber.profile = static_cast<std::uint8_t>(findOrAddProfile(profile));

  tables.subscribers[tables.subscriberCount] = subscriber;
  ++tables.subscriberCount;
}

std::uint16_t LegacyConverter::findOrAddProfile(const Profile& profile) {
  DatabaseTables& tables = database.tables;
  // A plain loop with compareProfiles stands for the linear search lfind,
  // which is not part of standard C++.
  for (std::uint16_t index = 0; index < tables.profileCount; ++index) {
    if (compareProfiles(&tables.profiles[index], &profile) == 0) return index;
  }
  // A new profile on a full table has no place. Nothing is written; the
  // subscriber gets the last profile in use, so its index stays valid. An
  // image never gets here (at most 96 distinct profiles).
  if (tables.profileCount >= maxProfiles) return maxProfiles - 1;
  tables.profiles[tables.profileCount] = profile;
  return tables.profileCount++;
}

void LegacyConverter::sortSubscribers() {
  DatabaseTables& tables = database.tables;
  std::qsort(tables.subscribers.data(), tables.subscriberCount,
             sizeof(Subscriber), compareSubscriberNumbers);
}

int LegacyConverter::compareProfiles(const void* first, const void* second) {
  const auto* a = static_cast<const std::uint8_t*>(first);
  const auto* b = static_cast<const std::uint8_t*>(second);
  for (std::size_t i = 0; i < sizeof(Profile); ++i) {
    if (a[i] != b[i]) return a[i] - b[i];
  }
  return 0;
}

int LegacyConverter::compareSubscriberNumbers(const void* first,
                                              const void* second) {
  // Copied out of the packed records: the numbers are not aligned.
  const std::int32_t a = static_cast<const Subscriber*>(first)->number;
  const std::int32_t b = static_cast<const Subscriber*>(second)->number;
  return (a > b) - (a < b);
}

}  // namespace qv
