#pragma once

#include <memory>

#include "db/database.h"

namespace qv::testing {

// The database behind testdata/example_listing.txt: the default profile and
// a Group profile (95 s call limit, 5 s activity timer, line 1, secure
// speech mode 2, courtesy beep, 7 telco digits, restricted prefixes 0 and 2
// holding 00 and 1?0), and three subscribers whose numbers are the texts
// 100, 4711 and 7, the second marked "+", the third out of service.
inline std::unique_ptr<Database> exampleDatabase() {
  auto database = std::make_unique<Database>();
  DatabaseTables& tables = database->tables;
  tables.profileCount = 2;
  tables.profiles[1] = {2, 95, 5, 0x91, 3, 7, 0x05, 0x00};
  std::uint8_t(&restricted)[8][8] = tables.config.restrictedTelcoPrefixes;
  restricted[0][0] = 0x00;  // digits 0, 0
  restricted[2][0] = 0x1A;  // digits 1, 10, 0
  restricted[2][1] = 0x0F;
  sealConfig(tables.config);
  tables.subscriberCount = 3;
  tables.subscribers[0] = {0, 211, 1, 100, 1, 0};
  tables.subscribers[1] = {flagPlus, 5822, 12, 4711, 1, 1};
  tables.subscribers[2] = {0, 8, 0, 0, 0, 0};
  return database;
}

}  // namespace qv::testing
