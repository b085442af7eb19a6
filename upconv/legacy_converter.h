#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "db/database.h"
#include "db/records.h"
#include "legacyimage/legacy_image.h"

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

  // Call once, on a database whose subscriberCount is 0. Subscribers with
  // equal numbers keep the order of their slots, on every host.
  void convert();

 private:
  void convertSystemFields();
  void convertSlot(std::span<const std::uint8_t, legacySlotSize> slot);
  [[nodiscard]] std::uint8_t profileIndexOf(std::uint8_t attributes);
  void sortSubscribers();

  // The attribute bits that make a slot's profile: all but "in service".
  // The two activity timers are the same for every slot of an image, so
  // slots whose bits agree get equal profiles and slots whose bits differ
  // get different ones (type, call limit, line 2 or restricted differ).
  static constexpr std::uint8_t profileBits =
      static_cast<std::uint8_t>(~legacyInService);
  static constexpr std::uint8_t noProfile = 0xFF;
  static_assert(legacyDistinctProfiles < noProfile);

  Database& database;
  const LegacyImage& image;
  char name[10];  // the database name and its terminating zero byte
  // Profile index of each value of the profile bits, noProfile until a
  // slot with that value is met: profiles keep their order of first
  // occurrence, and finding one is a single look-up.
  std::array<std::uint8_t, 256> profileOfBits;
};

}  // namespace qv
