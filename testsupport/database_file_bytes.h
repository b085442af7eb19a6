#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "testsupport/database_images.h"
#include "testsupport/database_records.h"

namespace qv::testing {

// The bytes of the file that holds a database's tables, of either version,
// for tests that work on files in memory.
inline std::vector<std::uint8_t> fileBytesOf(const Database& database,
                                             bool version1 = false) {
  return fileBytes(fileRecords(database.tables, version1));
}

}  // namespace qv::testing
