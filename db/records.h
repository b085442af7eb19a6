#pragma once

#include <cstddef>
#include <cstdint>

#include "db/byte_order.h"

namespace qv {

#pragma pack(push, 1)

// One radio unit. The ten bytes are the file image of the record.
struct Subscriber {
  std::uint8_t flags;    // bit 0: transient mark; bit 1: "+" in the report
  std::int32_t number;   // digit string in bijective base ten
  std::uint8_t id;       // shown in the report's ID column
  std::int16_t page;     // page number
  std::uint8_t enabled;  // 0: out of service
  std::uint8_t profile;  // 0-based index into the profile table
};

// A set of calling rights shared by subscribers. Nine bytes, the file image.
struct Profile {
  std::uint8_t type;                  // 0 Half-Duplex, 1 Full-Duplex, 2 Group
  std::uint16_t callLimit;            // seconds
  std::uint8_t activityTimer;         // mobile activity timer, seconds
  std::uint8_t options;               // see the option bits below
  std::uint8_t priority;
  std::uint8_t telcoLimit;            // dialled digits
  std::uint8_t restrictedPrefixMask;  // bit i: restricted prefix i applies
  std::uint8_t overridePrefixMask;    // bit i: override prefix i applies
};

#pragma pack(pop)

static_assert(sizeof(Subscriber) == 10);
static_assert(offsetof(Subscriber, number) == 1);
static_assert(offsetof(Subscriber, id) == 5);
static_assert(offsetof(Subscriber, page) == 6);
static_assert(offsetof(Subscriber, enabled) == 8);
static_assert(offsetof(Subscriber, profile) == 9);

static_assert(sizeof(Profile) == 9);
static_assert(offsetof(Profile, callLimit) == 1);
static_assert(offsetof(Profile, activityTimer) == 3);
static_assert(offsetof(Profile, options) == 4);
static_assert(offsetof(Profile, priority) == 5);
static_assert(offsetof(Profile, telcoLimit) == 6);
static_assert(offsetof(Profile, restrictedPrefixMask) == 7);
static_assert(offsetof(Profile, overridePrefixMask) == 8);

// Profile option bits. Secure speech is a 4-bit number in bits 3 to 6.
inline constexpr std::uint8_t optionLine1 = 0x01;
inline constexpr std::uint8_t optionLine2 = 0x02;
inline constexpr std::uint8_t optionMobileToMobile = 0x04;
inline constexpr unsigned secureSpeechShift = 3;
inline constexpr std::uint8_t secureSpeechMask = 0x0F;  // after the shift
inline constexpr std::uint8_t optionCourtesyBeep = 0x80;

// Subscriber flag bits.
inline constexpr std::uint8_t flagTransientMark = 0x01;
inline constexpr std::uint8_t flagPlus = 0x02;

void initSubscriber(Subscriber& subscriber);

// The default profile: Half-Duplex, 600 s call limit, 20 s activity timer,
// line 1, line 2 and mobile-to-mobile allowed, 20 telco digits.
constexpr void initProfile(Profile& profile) {
  profile.type = 0;
  profile.callLimit = 600;
  profile.activityTimer = 20;
  profile.options = optionLine1 | optionLine2 | optionMobileToMobile;
  profile.priority = 0;
  profile.telcoLimit = 20;
  profile.restrictedPrefixMask = 0;
  profile.overridePrefixMask = 0;
}

// Filled by initProfile before any code runs (constant initialisation, so no
// other start-up code can see it unfilled) and never changed afterwards.
extern const Profile defaultProfile;

}  // namespace qv
