/*
 * Converts QV-410 images built in memory and compares the resulting tables with expected bytes and
 * values. The tests share one fixture: its builder holds the image, its database receives the
 * result, so an image must be set up before convert is called. A database takes one conversion,
 * and tests that loop over cases therefore put a new Database in place for the next case. The
 * builder stays, so a later case overwrites the slot or fields the earlier one set. Small tests
 * pin single fields and orders; the last one fills the image and traces subscribers back to their
 * slots by page.
 */
#include "upconv/legacy_converter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "db/system_config.h"
#include "legacyimage/legacy_image_builder.h"

namespace qv {
namespace {

// Legacy type codes as a slot stores them in the low two bits of its attributes. The profile type
// is one less (1, 2, 3 become 0, 1, 2), because code 0 marks an empty slot.
constexpr std::uint8_t halfDuplex = 1;
constexpr std::uint8_t fullDuplex = 2;
constexpr std::uint8_t group = 3;

using ProfileBytes = std::array<std::uint8_t, 9>;
using SubscriberBytes = std::array<std::uint8_t, 10>;

// Comparing raw bytes checks the position, width and byte order of the fields along with their
// values, which a comparison field by field would miss.
ProfileBytes bytesOf(const Profile& profile) {
  ProfileBytes bytes;
  std::memcpy(bytes.data(), &profile, bytes.size());
  return bytes;
}

SubscriberBytes bytesOf(const Subscriber& subscriber) {
  SubscriberBytes bytes;
  std::memcpy(bytes.data(), &subscriber, bytes.size());
  return bytes;
}

class LegacyConversion : public ::testing::Test {
 protected:
  // The converter lives for this call only, but the database keeps its result. A second call in
  // one test needs a new Database first, since conversion expects a subscriberCount of 0.
  void convert(const char* name = "SITE") {
    LegacyConverter converter(name, *database, builder.image());
    converter.convert();
  }

  const DatabaseTables& tables() const { return database->tables; }

  LegacyImageBuilder builder;
  // Held by pointer so that a test can swap in a fresh database between cases; a reference taken
  // from tables() is dead after such a swap.
  std::unique_ptr<Database> database = std::make_unique<Database>();
};

// The worked example slot and its two variants, byte for byte. Distinct
// timers show which one a profile takes.
TEST_F(LegacyConversion, ExampleSlotGivesProfileAndSubscriberBytes) {
  struct Case {
    std::uint8_t attributes;
    std::uint8_t options;
    std::uint8_t restrictedMask;
  } cases[] = {
      {0x6E, 0x07, 0},  // Full-Duplex, 360 s, in service, line 2
      {0x66, 0x05, 0},  // line 2 clear
      {0x7E, 0x07, 1},  // restricted
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.attributes);
    database = std::make_unique<Database>();
    builder.duplexActivityTimer(33).groupActivityTimer(99).subscriberId(0x5A);
    // After the attributes come three bytes of digits, the marker byte 0x0D and two bytes of page.
    // Digits 12345 are stored as 11111 + 12345 = 23456, which is 0x5BA0, low byte first.
    builder.slot(4, LegacySlot{c.attributes, 0x01, 0x23, 0x45, 0x0D, 0x01,
                               0x23});
    convert();

    // An ASSERT ends the whole test, not just this case, so the record below is read only when it
    // exists.
    ASSERT_EQ(tables().profileCount, 1);
    // type 1, call limit 360 (68 01), timer 33, options, priority 0,
    // telco limit 20, restricted mask, override mask 0
    const ProfileBytes profile = {1,         0x68, 0x01, 33, c.options, 0,
                                  20, c.restrictedMask, 0};
    EXPECT_EQ(bytesOf(tables().profiles[0]), profile);

    ASSERT_EQ(tables().subscriberCount, 1);
    // flags 0, number 23456 (A0 5B 00 00), id 5A, page 123 (7B 00),
    // enabled, profile 0
    const SubscriberBytes subscriber = {0, 0xA0, 0x5B, 0, 0, 0x5A,
                                        0x7B, 0,  1,    0};
    EXPECT_EQ(bytesOf(tables().subscribers[0]), subscriber);
  }
}

// A slot converts only when its type code is not 0 and the low nibble of its marker byte is 0xD.
// The rejected markers are the neighbours 0x0C and 0x0E, the swapped nibbles 0xD0, and 0xFF, as in
// a slot filled with ones.
TEST_F(LegacyConversion, SlotsWithoutTypeCodeOrMarkerAreSkipped) {
  struct Case {
    LegacySlot slot;
    bool converts;
  } cases[] = {
      {{0x6C, 0x01, 0x23, 0x45, 0x0D, 0x01, 0x23}, false},  // type code 0
      {{0xFC, 0xFF, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF}, false},  // type code 0
      {{0x6E, 0x01, 0x23, 0x45, 0x0C, 0x01, 0x23}, false},
      {{0x6E, 0x01, 0x23, 0x45, 0x0E, 0x01, 0x23}, false},
      {{0x6E, 0x01, 0x23, 0x45, 0xD0, 0x01, 0x23}, false},
      {{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, false},
      {{0x6E, 0x01, 0x23, 0x45, 0xFD, 0x01, 0x23}, true},  // high nibble
      {{0x6E, 0x01, 0x23, 0x45, 0x5D, 0x01, 0x23}, true},  // is not read
      {{0x01, 0x01, 0x23, 0x45, 0x0D, 0x01, 0x23}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.slot));
    database = std::make_unique<Database>();
    builder.slot(17, c.slot);
    convert();
    EXPECT_EQ(tables().subscriberCount, c.converts ? 1 : 0);
    // The count is 1 either way: a fresh database already holds the default profile, and the first
    // converted profile takes its place at index 0. Only the bytes tell the two apart.
    EXPECT_EQ(tables().profileCount, 1);
    if (!c.converts) {
      EXPECT_EQ(bytesOf(tables().profiles[0]), bytesOf(defaultProfile));
    }
  }
}

// Digit positions 1 to 5 are the low nibble of byte 1 and both nibbles of
// bytes 2 and 3. Nibbles that are no digit are passed over.
TEST_F(LegacyConversion, DigitTextSkipsNonDigitNibbles) {
  // A digit d counts as d + 1 in its decimal place: 4711 gives 5000 + 800 + 20 + 2 = 5822. Leading
  // zeros thus stay significant, 0 giving 1 and 00 giving 11, and 0 is left for a slot without
  // digits.
  struct Case {
    std::uint8_t digits[3];
    std::int32_t number;
  } cases[] = {
      {{0x01, 0x23, 0x45}, 23456},   // 12345
      {{0xF1, 0x23, 0x45}, 23456},   // position 0 is not read
      {{0x91, 0x23, 0x45}, 23456},
      {{0x01, 0xF2, 0xF3}, 234},     // 1 F 2 F 3 gives 123
      {{0x0F, 0xFF, 0xF7}, 8},       // 7
      {{0x0A, 0xBC, 0xDE}, 0},       // no digit at all
      {{0x0F, 0xFF, 0xFF}, 0},
      {{0x00, 0x00, 0x00}, 11111},   // 00000
      {{0x00, 0xFF, 0xFF}, 1},       // 0
      {{0x09, 0x99, 0x99}, 111110},  // 99999
      {{0x04, 0x71, 0x1F}, 5822},    // 4711
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.number);
    database = std::make_unique<Database>();
    builder.slot(0, LegacySlot{0x25, c.digits[0], c.digits[1], c.digits[2],
                               0x0D, 0x00, 0x00});
    convert();
    ASSERT_EQ(tables().subscriberCount, 1);
    // The braces pass a plain integer by value. The field starts at byte 1 of its record, so a
    // reference into the record could be misaligned.
    EXPECT_EQ(std::int32_t{tables().subscribers[0].number}, c.number);
  }
}

TEST_F(LegacyConversion, PageIsReadAsPackedBcd) {
  // Page digits are not filtered as number digits are: 0xFFFF gives 15 * 1111 = 16665, which still
  // fits 16 signed bits.
  struct Case {
    std::uint8_t high, low;
    std::int16_t page;
  } cases[] = {
      {0x47, 0x21, 4721}, {0x00, 0x00, 0}, {0x00, 0x09, 9},
      {0x99, 0x99, 9999}, {0xFF, 0xFF, 16665},  // nibbles weighted as they are
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    database = std::make_unique<Database>();
    builder.slot(3, LegacySlot{0x25, 0x01, 0xFF, 0xFF, 0x0D, c.high, c.low});
    convert();
    ASSERT_EQ(tables().subscriberCount, 1);
    EXPECT_EQ(std::int16_t{tables().subscribers[0].page}, c.page);
  }
}

// The channel count is capped at 16 (255 gives 16), while setting45 is carried over unchanged into
// setting39, even at 255.
TEST_F(LegacyConversion, SystemFieldsAreSetAndBlockResealed) {
  struct Case {
    const char* name;
    std::uint8_t channelByte;
    std::uint8_t channelCount;
    std::uint8_t setting45;
    char systemName[8];
  } cases[] = {
      {"ABC", 0, 0, 0, {'A', 'B', 'C', 0, 0, 0, 0, 0}},
      {"ABCDEFGH", 15, 15, 255, {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H'}},
      {"Q", 16, 16, 20, {'Q', 0, 0, 0, 0, 0, 0, 0}},
      {"SITE", 255, 16, 0x80, {'S', 'I', 'T', 'E', 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    database = std::make_unique<Database>();
    // Conversion changes the block in place, so the earlier state has to be copied before convert
    // runs.
    SystemConfig before;
    std::memcpy(&before, &tables().config, sizeof before);
    builder.channelCount(c.channelByte).setting45(c.setting45);
    convert(c.name);

    const SystemConfig& config = tables().config;
    // Compared as 8 bytes, not as a string: a name of 8 letters fills the field and leaves no room
    // for a terminating zero.
    EXPECT_EQ(std::memcmp(config.systemName, c.systemName, 8), 0);
    EXPECT_EQ(+config.channelCount, c.channelCount);
    EXPECT_EQ(+config.setting39, c.setting45);
    EXPECT_EQ(configIsIntact(config), 1);
    // No other byte of the block changes.
    const auto* was = reinterpret_cast<const std::uint8_t*>(&before);
    const auto* now = reinterpret_cast<const std::uint8_t*>(&config);
    // The last byte is left out because resealing may change it; configIsIntact has already judged
    // the seal.
    for (std::size_t i = 0; i < configSize - 1; ++i) {
      if (i >= 25 && i < 33) continue;  // systemName
      if (i == 37 || i == 39) continue;  // channelCount, setting39
      EXPECT_EQ(was[i], now[i]) << "byte " << i;
    }
  }
}

// The system fields are converted even when no slot is occupied, and the profile table keeps its
// one default entry instead of becoming empty.
TEST_F(LegacyConversion, ImageWithoutSubscribersKeepsDefaultProfile) {
  builder.channelCount(4).setting45(9);
  convert("EMPTY");
  EXPECT_EQ(tables().subscriberCount, 0);
  EXPECT_EQ(tables().profileCount, 1);
  EXPECT_EQ(bytesOf(tables().profiles[0]), bytesOf(defaultProfile));
  EXPECT_EQ(std::memcmp(tables().config.systemName, "EMPTY\0\0\0", 8), 0);
  EXPECT_EQ(+tables().config.channelCount, 4);
  EXPECT_EQ(+tables().config.setting39, 9);
  EXPECT_EQ(configIsIntact(tables().config), 1);
}

TEST_F(LegacyConversion, GroupProfilesTakeTheGroupTimer) {
  // Two different timers show which one a profile took; both half and full duplex use the first.
  builder.duplexActivityTimer(255).groupActivityTimer(7);
  builder.slot(0, {halfDuplex, 0, false, false, true, "1", 0});
  builder.slot(1, {fullDuplex, 0, false, false, true, "2", 0});
  builder.slot(2, {group, 0, false, false, true, "3", 0});
  convert();
  ASSERT_EQ(tables().profileCount, 3);
  struct Expected {
    std::uint8_t type, timer;
  } expected[] = {{0, 255}, {1, 255}, {2, 7}};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(+tables().profiles[i].type, expected[i].type);
    EXPECT_EQ(+tables().profiles[i].activityTimer, expected[i].timer);
  }
}

TEST_F(LegacyConversion, CallLimitCodesGiveSeconds) {
  const std::uint16_t seconds[8] = {120, 180, 240, 360, 480, 720, 1200, 3300};
  // The slots differ in nothing that shapes a profile but the call limit code, so eight profiles
  // arise and, by first occurrence, the index of each equals its code.
  for (std::uint8_t code = 0; code < 8; ++code) {
    builder.slot(code, {halfDuplex, code, false, false, true, "1", code});
  }
  convert();
  ASSERT_EQ(tables().profileCount, 8);
  for (std::uint8_t code = 0; code < 8; ++code) {
    SCOPED_TRACE(+code);
    EXPECT_EQ(std::uint16_t{tables().profiles[code].callLimit}, seconds[code]);
  }
}

TEST_F(LegacyConversion, ProfilesAreIndexedInOrderOfFirstOccurrence) {
  struct Slot {
    LegacyEntry entry;
    std::uint8_t profile;
  } slots[] = {
      {{fullDuplex, 3, true, false, true, "1", 0}, 0},
      {{halfDuplex, 0, false, false, true, "2", 0}, 1},
      {{fullDuplex, 3, true, false, false, "3", 9}, 0},  // service, page,
      {{group, 1, false, false, true, "4", 0}, 2},       // number do not count
      {{halfDuplex, 0, false, false, true, "5", 0}, 1},
      {{fullDuplex, 3, false, false, true, "6", 0}, 3},  // line 2 does
      {{fullDuplex, 3, true, true, true, "7", 0}, 4},    // restricted does
  };
  std::size_t index = 0;
  // Every third slot is used, so empty slots lie between the occupied ones and must add neither a
  // subscriber nor a profile.
  for (const Slot& slot : slots) builder.slot(index++ * 3, slot.entry);
  convert();
  ASSERT_EQ(tables().profileCount, 5);
  ASSERT_EQ(tables().subscriberCount, std::size(slots));
  for (std::size_t i = 0; i < std::size(slots); ++i) {
    SCOPED_TRACE(i);  // numbers rise with the slot, so sorting keeps order
    EXPECT_EQ(+tables().subscribers[i].profile, slots[i].profile);
  }
  EXPECT_EQ(+tables().profiles[2].type, 2);
  EXPECT_EQ(+tables().profiles[3].options, 0x05);
  EXPECT_EQ(+tables().profiles[4].restrictedPrefixMask, 1);
}

TEST_F(LegacyConversion, SubscribersAreSortedByNumber) {
  // Pages mark the slots, to show each record moves as a whole.
  builder.slot(0, {group, 0, false, false, true, "99999", 1});  // 111110
  builder.slot(1, {halfDuplex, 1, false, false, false, "0", 2});  // 1
  builder.slot(2, {fullDuplex, 2, false, false, true, "00", 3});  // 11
  builder.slot(3, {halfDuplex, 1, false, false, true, "9", 4});   // 10
  builder.slot(4, {fullDuplex, 2, false, false, true, "00", 5});  // 11 again
  convert();
  ASSERT_EQ(tables().subscriberCount, 5);
  // Shorter digit texts sort before longer ones, whatever their digits: 9 gives 10 and 00 gives
  // 11. The slots come out in the order 1, 3, 2, 4, 0.
  const std::int32_t numbers[] = {1, 10, 11, 11, 111110};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::int32_t{tables().subscribers[i].number}, numbers[i]);
  }
  const Subscriber& first = tables().subscribers[0];
  EXPECT_EQ(std::int16_t{first.page}, 2);
  EXPECT_EQ(+first.enabled, 0);
  // Sorting moves subscribers but not profiles, so the index must still lead to the slot's own
  // type: this record came from slot 1 and is half duplex, type 0.
  EXPECT_EQ(+tables().profiles[first.profile].type, 0);
  const Subscriber& last = tables().subscribers[4];
  EXPECT_EQ(std::int16_t{last.page}, 1);
  EXPECT_EQ(+tables().profiles[last.profile].type, 2);
  // The two 11s keep the order of their slots, 2 before 4.
  EXPECT_EQ(std::int16_t{tables().subscribers[2].page}, 3);
  EXPECT_EQ(std::int16_t{tables().subscribers[3].page}, 5);
}

// Every slot occupied, with only seven numbers among them: each number's
// subscribers must come out in the order of their slots, whatever the
// host's sort does with equal keys. The page marks the slot.
TEST_F(LegacyConversion, EqualNumbersKeepTheOrderOfTheirSlots) {
  const char* const numbers[] = {"5", "00", "99999", "5", "123", "0", "77"};
  for (std::size_t i = 0; i < legacySlotCount; ++i) {
    // The term i / 13 shifts the cycle of seven by one every 13 slots, so equal numbers do not lie
    // at one fixed distance. Slot 13 takes index 66 % 7 = 3 instead of 2.
    const char* digits = numbers[(i * 5 + i / 13) % std::size(numbers)];
    builder.slot(i, {static_cast<std::uint8_t>(i % 3 + 1),
                     static_cast<std::uint8_t>(i % 8), false, false, true,
                     digits, static_cast<std::uint16_t>(i)});
  }
  convert();
  ASSERT_EQ(tables().subscriberCount, legacySlotCount);
  for (std::size_t i = 1; i < legacySlotCount; ++i) {
    const Subscriber& before = tables().subscribers[i - 1];
    const Subscriber& after = tables().subscribers[i];
    const std::int32_t a = before.number, b = after.number;
    ASSERT_LE(a, b) << "at " << i;
    if (a == b) {
      ASSERT_LT(std::int16_t{before.page}, std::int16_t{after.page})
          << "number " << a << " at " << i;
    }
  }
}

// Every slot occupied, the first 96 covering every profile the legacy
// controller can express. Each subscriber's page is its slot index, which
// ties it back to the slot it came from after sorting.
TEST_F(LegacyConversion, FullImageGivesAllSubscribersAndAll96Profiles) {
  std::vector<LegacyEntry> entries;
  // Sized once and not resized later, so the texts handed to the entries keep their addresses. Six
  // characters hold five digits and the terminating zero.
  std::vector<std::array<char, 6>> digits(legacySlotCount);
  for (std::size_t i = 0; i < legacySlotCount; ++i) {
    // 7919 shares no factor with 100000, so no two slots get the same number. Slot 13 gives 102947
    // % 100000, written 02947 and stored as 11111 + 2947 = 14058.
    std::snprintf(digits[i].data(), 6, "%05zu", (i * 7919) % 100000);
    const LegacyEntry entry = {
        static_cast<std::uint8_t>(i % 3 + 1),
        static_cast<std::uint8_t>(i / 3 % 8),
        (i / 24) % 2 == 1,
        (i / 48) % 2 == 1,
        i % 5 != 0,
        digits[i].data(),
        static_cast<std::uint16_t>(i)};
    builder.slot(i, entry);
    entries.push_back(entry);
  }
  builder.duplexActivityTimer(40).groupActivityTimer(60).subscriberId(3);
  convert();

  ASSERT_EQ(tables().subscriberCount, legacySlotCount);
  ASSERT_EQ(tables().profileCount, 96);
  for (std::size_t a = 0; a < 96; ++a) {
    for (std::size_t b = a + 1; b < 96; ++b) {
      EXPECT_NE(bytesOf(tables().profiles[a]), bytesOf(tables().profiles[b]))
          << a << " and " << b;
    }
  }
  const std::uint16_t seconds[8] = {120, 180, 240, 360, 480, 720, 1200, 3300};
  std::vector<bool> seen(legacySlotCount, false);
  for (std::size_t i = 0; i < legacySlotCount; ++i) {
    const Subscriber& subscriber = tables().subscribers[i];
    if (i > 0) {
      ASSERT_LE(std::int32_t{tables().subscribers[i - 1].number},
                std::int32_t{subscriber.number});
    }
    // A negative page would turn into a huge index here and fail the range check before seen is
    // touched.
    const auto slot = static_cast<std::size_t>(subscriber.page);
    ASSERT_LT(slot, legacySlotCount);
    // With as many subscribers as slots and every page in range, the absence of repeats proves
    // that no slot was lost or converted twice.
    ASSERT_FALSE(seen[slot]);
    seen[slot] = true;
    const LegacyEntry& entry = entries[slot];
    SCOPED_TRACE(slot);
    EXPECT_EQ(std::int32_t{subscriber.number},
              11111 + static_cast<std::int32_t>((slot * 7919) % 100000));
    EXPECT_EQ(+subscriber.enabled, entry.inService ? 1 : 0);
    EXPECT_EQ(+subscriber.id, 3);
    ASSERT_LT(subscriber.profile, 96);
    const Profile& profile = tables().profiles[subscriber.profile];
    EXPECT_EQ(+profile.type, entry.typeCode - 1);
    EXPECT_EQ(std::uint16_t{profile.callLimit}, seconds[entry.callLimitCode]);
    EXPECT_EQ(+profile.activityTimer, entry.typeCode == group ? 60 : 40);
    EXPECT_EQ(+profile.options, entry.line2 ? 0x07 : 0x05);
    EXPECT_EQ(+profile.restrictedPrefixMask, entry.restricted ? 1 : 0);
  }
}

}  // namespace
}  // namespace qv
