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
