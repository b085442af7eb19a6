#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "db/database.h"
#include "db/records.h"
#include "upconv/legacy_image.h"

namespace qv {

// Profile type of each legacy type code; code 0 marks an empty slot.
inline constexpr std::array<std::uint8_t, 4> legacyTypeMap = {0, 0, 1, 2};

// Call limit in seconds of each legacy call limit code.
inline constexpr std::array<std::uint16_t, 8> legacyCallLimits = {
    120, 180, 240, 360, 480, 720, 1200, 3300};

// A slot's profile depends on its type code (3 values in occupied slots), its
// call limit code (8) and its line 2 and restricted bits, so an image gives
// at most 96 distinct profiles and the profile table never fills.
inline constexpr std::size_t legacyDistinctProfiles = 3 * 8 * 2 * 2;
static_assert(legacyDistinctProfiles <= maxProfiles);
static_assert(legacySlotCount <= maxSubscribers);

// Fills a freshly created Database from a QV-410 image: three fields of the
// configuration block, one subscriber per occupied slot, the distinct
// profiles in order of first occurrence, subscribers sorted by number. It
// only refers to the database and the image; both must outlive it. The
// conversion prints nothing and accepts every image.
class LegacyConverter {
 public:
  // name: the database name, 1 to 8 characters. It is copied; the copy and
  // the configuration block never take more than their fields hold.
  LegacyConverter(const char* name, Database& database,
                  const LegacyImage& image);

  // Call once, on a database whose subscriberCount is 0.
  void convert();

  // The steps of convert, public so that tests can drive them one by one.
  void convertSystemFields();
  void convertSlot(std::span<const std::uint8_t, legacySlotSize> slot);
  [[nodiscard]] std::uint16_t findOrAddProfile(const Profile& profile);
  void sortSubscribers();

  // qsort-style comparisons. compareProfiles gives 0 for equal records, else
  // the difference of the first unequal bytes taken unsigned;
  // compareSubscriberNumbers orders two Subscriber records by number.
  static int compareProfiles(const void* first, const void* second);
  static int compareSubscriberNumbers(const void* first, const void* second);

 private:
  Database& database;
  const LegacyImage& image;
  char name[10];  // the database name and its terminating zero byte
};

}  // namespace qv
