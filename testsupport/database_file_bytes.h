#pragma once

#include <cstdint>
#include <vector>

#include "db/database.h"
#include "testsupport/database_images.h"
#include "testsupport/database_records.h"

namespace qv::testing {

// The bytes of database files as the library's writer makes them, for tests
// that work on files in memory.
inline std::vector<std::uint8_t> fileBytesOf(const FileRecords& records) {
  return fileBytes(records);
}

// Records of any content and length, each framed as the writer frames it.
inline std::vector<std::uint8_t> fileBytesOfRecords(
    const std::vector<std::vector<std::uint8_t>>& records) {
  return fileBytes(records);
}

// A file's records by their parts, for tests that edit the header or a
// chunk before the file is framed.
struct FileParts {
  bool version1 = false;
  Record header;
  std::vector<Record> chunks;
};

inline FileParts filePartsOf(const DatabaseTables& tables, bool version1) {
  return {version1, headerRecord(tables, version1), subscriberChunks(tables)};
}

inline std::vector<std::uint8_t> fileBytesOf(const FileParts& parts) {
  const FormatTag& tag = parts.version1 ? formatTagV1 : formatTagV2;
  FileRecords records{tagRecord(tag), parts.header};
  records.insert(records.end(), parts.chunks.begin(), parts.chunks.end());
  records.push_back(tagRecord(tag));
  return fileBytes(records);
}

inline std::vector<std::uint8_t> fileBytesOf(const Database& database,
                                             bool version1 = false) {
  return fileBytes(fileRecords(database.tables, version1));
}

}  // namespace qv::testing
