#pragma once

#include <cstdint>
#include <cstring>
#include <string>

#include "db/database.h"
#include "db/record_stream.h"
#include "testsupport/database_records.h"

namespace qv::testing {

// A file of either version holding tables. Version 2 goes through the
// library's writer itself.
inline Status writeDatabaseFile(const std::string& path, const Database& database,
                                bool version1) {
  oqvstr out(path.c_str());
  return version1 ? writeRecords(out, fileRecords(database.tables, true))
                  : database.writeDatabase(out);
}

// Example contents, each with a fixed creation time so that files compare.
// small: three subscribers, two profiles, a few telco prefixes.
inline void fillSmallDatabase(DatabaseTables& tables) {
  tables.config.createdAt = 0x2A000000;
  std::memcpy(tables.config.systemName, "SITEA", 5);
  tables.config.channelCount = 3;
  tables.config.restrictedTelcoPrefixes[0][0] = 0x90;
  tables.config.overrideTelcoPrefixes[2][0] = 0x12;
  tables.config.overrideTelcoPrefixes[2][1] = 0xA3;
  sealConfig(tables.config);
  tables.profileCount = 2;
  tables.profiles[1].type = 2;
  tables.profiles[1].callLimit = 95;
  tables.profiles[1].restrictedPrefixMask = 0x01;
  tables.profiles[1].overridePrefixMask = 0x04;
  tables.subscriberCount = 3;
  tables.subscribers[0] = {0, 101, 1, 100, 1, 0};
  tables.subscribers[1] = {2, 5822, 12, 4711, 1, 1};
  tables.subscribers[2] = {0, 111110, 7, -1, 0, 1};
}

// two chunks: large enough for a second chunk that begins inside a
// subscriber record.
inline void fillTwoChunkDatabase(DatabaseTables& tables) {
  tables.profileCount = 3;
  tables.profiles[1].type = 1;
  tables.profiles[2].type = 2;
  tables.subscriberCount = 1639;
  for (std::uint16_t i = 0; i < tables.subscriberCount; ++i)
    tables.subscribers[i] = {0, 1 + 67 * i, 5, static_cast<std::int16_t>(i),
                             static_cast<std::uint8_t>(i % 2),
                             static_cast<std::uint8_t>(i % 3)};
}

// no profiles: a profile count of 0, which the reader keeps.
inline void fillNoProfileDatabase(DatabaseTables& tables) { tables.profileCount = 0; }

// every field: each field of the block, the profiles and the subscribers
// away from its default, and every kind of value that has no readable form
// that gives its bytes back: a site name that is not ASCII, a block mark
// with a byte after its end, a prefix ending in nibble B and one with a
// digit after its end, a dial string with a code after the fill, call type
// 3, secure-speech mode 9, numbers outside 1 to 111110, an enabled byte of
// 7 and flag bits without meaning. The checksum does not seal the block.
inline void fillEveryFieldDatabase(DatabaseTables& tables) {
  SystemConfig& c = tables.config;
  auto* block = reinterpret_cast<std::uint8_t*>(&c);
  for (std::size_t i = 0; i < configSize; ++i)
    block[i] = static_cast<std::uint8_t>(i * 7 + 1);
  c.blockMark[0] = 0;  // a byte after the end of the text
  c.blockMark[1] = 'k';
  std::memset(c.siteName, 0, sizeof c.siteName);
  std::memcpy(c.siteName, "Z\xFCrich \"Nord\"", 12);
  std::memset(c.systemName, 0, sizeof c.systemName);
  std::memcpy(c.systemName, "EVERYFLD", 8);
  c.createdAt = -86401;
  c.channelCount = 17;
  for (int i = 0; i < telcoPrefixEntries; ++i) {
    std::memset(c.restrictedTelcoPrefixes[i], 0xFF, telcoPrefixBytes);
    std::memset(c.overrideTelcoPrefixes[i], 0xFF, telcoPrefixBytes);
  }
  c.restrictedTelcoPrefixes[0][0] = 0x00;
  c.restrictedTelcoPrefixes[0][1] = 0x49;
  c.restrictedTelcoPrefixes[1][0] = 0x9A;
  c.restrictedTelcoPrefixes[7][0] = 0x12;
  c.restrictedTelcoPrefixes[7][1] = 0xB3;  // ends in B: no readable form
  c.overrideTelcoPrefixes[3][0] = 0x1F;
  c.overrideTelcoPrefixes[3][1] = 0x23;  // digits after the end
  std::memset(c.dialString, 0xFF, sizeof c.dialString);
  c.dialString[0] = 0x09;
  c.dialString[1] = 0x2C;
  c.dialString[2] = 0x77;
  c.dialString[3] = 0x0E;
  c.dialString[9] = 0x05;  // a code after the fill
  for (int i = 0; i < channelSlots; ++i)
    c.channelTones[i] = static_cast<std::uint16_t>(8000 + 1400 * i);
  c.channelTones[0] = 16260;
  c.channelTones[1] = 0;
  sealConfig(c);
  c.checksum = static_cast<std::uint8_t>(c.checksum + 1);

  tables.profileCount = 4;
  tables.profiles[0] = {0, 600, 20, 0x07, 0, 20, 0x00, 0x00};
  tables.profiles[1] = {1, 65535, 255, 0xA5, 200, 99, 0x81, 0x7E};
  tables.profiles[2] = {2, 0, 0, 0x48, 7, 0, 0xFF, 0x00};
  tables.profiles[3] = {3, 95, 5, 0xFA, 255, 1, 0x04, 0x10};

  tables.subscriberCount = 7;
  tables.subscribers[0] = {0, 1, 0, 0, 0, 0};
  tables.subscribers[1] = {2, 118, 12, 4711, 1, 1};
  tables.subscribers[2] = {0, 5822, 255, -1, 1, 2};
  tables.subscribers[3] = {0xFE, 5822, 7, 32767, 7, 3};
  tables.subscribers[4] = {0, 111110, 99, -32768, 0, 3};
  tables.subscribers[5] = {0, 0, 1, 1, 1, 9};
  tables.subscribers[6] = {0, 111111, 2, 2, 1, 255};
}

// full: 4096 subscribers over 99 profiles, every table at its capacity.
inline void fillFullDatabase(DatabaseTables& tables) {
  tables.config.createdAt = 0x2A000000;
  sealConfig(tables.config);
  tables.profileCount = maxProfiles;
  for (std::uint16_t i = 0; i < maxProfiles; ++i) {
    Profile& profile = tables.profiles[i];
    initProfile(profile);
    profile.type = static_cast<std::uint8_t>(i % 3);
    profile.callLimit = static_cast<std::uint16_t>(60 + 30 * i);
    profile.restrictedPrefixMask = static_cast<std::uint8_t>(i);
  }
  tables.subscriberCount = maxSubscribers;
  for (std::uint16_t i = 0; i < maxSubscribers; ++i)
    tables.subscribers[i] = {0, 1 + 27 * i, static_cast<std::uint8_t>(i),
                             static_cast<std::int16_t>(i),
                             static_cast<std::uint8_t>(i % 2),
                             static_cast<std::uint8_t>(i % maxProfiles)};
}

}  // namespace qv::testing
