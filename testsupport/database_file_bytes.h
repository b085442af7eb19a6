#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "testsupport/database_images.h"
#include "testsupport/temp_dir.h"

namespace qv::testing {

// The bytes of database files as the library's writer makes them, for tests
// that work on files in memory.
inline std::vector<std::uint8_t> fileBytesOf(const FileRecords& records) {
  TempDir dir;
  const std::string path = dir.file("records.qv2");
  {
    oqvstr out(path.c_str());
    if (writeRecords(out, records) != statusOk) return {};
  }
  return readFileBytes(path);
}

// Records of any content and length, each framed by the library's writer.
inline std::vector<std::uint8_t> fileBytesOfRecords(
    const std::vector<std::vector<std::uint8_t>>& records) {
  TempDir dir;
  const std::string path = dir.file("records.qv2");
  {
    oqvstr out(path.c_str());
    for (const auto& record : records)
      if (out.writeRecord(record.data(), static_cast<std::uint16_t>(record.size())) !=
          statusOk)
        return {};
  }
  return readFileBytes(path);
}

inline std::vector<std::uint8_t> fileBytesOf(const Database& database,
                                             bool version1 = false) {
  return fileBytesOf(recordsOf(database.tables, version1));
}

}  // namespace qv::testing
