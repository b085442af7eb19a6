#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "db/database.h"
#include "db/record_stream.h"
#include "testsupport/temp_dir.h"

namespace qv::testing {

// The database in a file; null when it does not read.
inline std::unique_ptr<Database> readDatabaseFile(const std::string& path) {
  auto database = std::make_unique<Database>();
  iqvstr in(path.c_str());
  if (database->readDatabase(in) != statusOk) return nullptr;
  return database;
}

// Equal tables, creation time and the checksum byte that follows it apart:
// two conversions of one image at different times.
inline bool sameContents(const Database& a, const Database& b) {
  const DatabaseTables& x = a.tables;
  const DatabaseTables& y = b.tables;
  SystemConfig configX = x.config;
  SystemConfig configY = y.config;
  configX.createdAt = configY.createdAt = 0;
  configX.checksum = configY.checksum = 0;
  return x.subscriberCount == y.subscriberCount &&
         x.profileCount == y.profileCount &&
         std::memcmp(&configX, &configY, sizeof configX) == 0 &&
         std::memcmp(x.profiles.data(), y.profiles.data(),
                     sizeof(Profile) * x.profileCount) == 0 &&
         std::memcmp(x.subscribers.data(), y.subscribers.data(),
                     sizeof(Subscriber) * x.subscriberCount) == 0;
}

}  // namespace qv::testing
