#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "db/byte_order.h"
#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"
#include "db/scramble.h"

namespace qv::testing {

// The data of one record, as a test builds it before the framing.
using Record = std::vector<std::uint8_t>;

// A database file as the data of its records, in file order: the leading
// tag, the header, the subscriber chunks (none or more), the trailing tag.
// Tests edit them by position before they are framed.
using FileRecords = std::vector<Record>;

inline Record tagRecord(const FormatTag& tag) { return {tag.begin(), tag.end()}; }

inline void appendBytes(Record& record, const void* data, std::size_t size) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  record.insert(record.end(), bytes, bytes + size);
}

inline void appendWord(Record& record, std::uint16_t word) {
  std::uint8_t bytes[2];
  storeWord(bytes, word);
  appendBytes(record, bytes, 2);
}

// The older block that upgradeConfigV1 turns into block: the inverse of its
// moves, with the given tone index for the channels in use and a sealed
// checksum byte. The 20 bytes that only the older block has hold 0x5A.
inline void downgradeConfig(const SystemConfig& block, std::uint8_t toneIndex,
                            SystemConfigV1& older) {
  const auto* current = reinterpret_cast<const std::uint8_t*>(&block);
  auto* bytes = reinterpret_cast<std::uint8_t*>(&older);
  // Copies the older block's bytes [from, to) from the current block's
  // field at offset.
  const auto copy = [&](std::size_t from, std::size_t to, std::size_t offset) {
    std::memcpy(bytes + from, current + offset, to - from);
  };
  std::memset(bytes, 0, configV1Size);
  copy(0, offsetof(SystemConfigV1, toneIndex), 0);
  older.toneIndex = toneIndex;
  copy(offsetof(SystemConfigV1, setting39), offsetof(SystemConfigV1, dialString),
       offsetof(SystemConfig, setting39));
  copy(offsetof(SystemConfigV1, dialString), offsetof(SystemConfigV1, setting190),
       offsetof(SystemConfig, dialString));
  copy(offsetof(SystemConfigV1, setting190), offsetof(SystemConfigV1, setting661),
       offsetof(SystemConfig, setting190));
  copy(offsetof(SystemConfigV1, setting661), offsetof(SystemConfigV1, v1Setting638),
       offsetof(SystemConfig, setting661));
  std::memset(older.v1Setting638, 0x5A, sizeof older.v1Setting638);
  const std::uint8_t sum = configByteSum({bytes, offsetof(SystemConfigV1, checksum)});
  older.checksum = static_cast<std::uint8_t>(-sum);
}

// The header of tables: both counts, the block (a version-1 file carries the
// downgraded block with tone index 7) and the profiles in use.
inline Record headerRecord(const DatabaseTables& tables, bool version1 = false) {
  Record header;
  appendWord(header, tables.subscriberCount);
  appendWord(header, tables.profileCount);
  if (version1) {
    SystemConfigV1 older;
    downgradeConfig(tables.config, 7, older);
    appendBytes(header, &older, configV1Size);
  } else {
    appendBytes(header, &tables.config, configSize);
  }
  appendBytes(header, tables.profiles.data(),
              sizeof(Profile) * tables.profileCount);
  return header;
}

// The subscribers in use, cut into chunks as the writer cuts them.
inline std::vector<Record> subscriberChunks(const DatabaseTables& tables) {
  const auto* subscribers =
      reinterpret_cast<const std::uint8_t*>(tables.subscribers.data());
  const std::size_t total = sizeof(Subscriber) * tables.subscriberCount;
  std::vector<Record> chunks;
  for (std::size_t position = 0; position < total; position += chunkSize) {
    const std::size_t length = std::min(chunkSize, total - position);
    chunks.emplace_back(subscribers + position, subscribers + position + length);
  }
  return chunks;
}

// The records of a file holding tables, framed by the tags of its version.
inline FileRecords fileRecords(const DatabaseTables& tables, bool version1 = false) {
  const FormatTag& tag = version1 ? formatTagV1 : formatTagV2;
  FileRecords records{tagRecord(tag), headerRecord(tables, version1)};
  for (Record& chunk : subscriberChunks(tables)) records.push_back(std::move(chunk));
  records.push_back(tagRecord(tag));
  return records;
}

// Writes the records with the library's record writer.
inline Status writeRecords(oqvstr& out, const FileRecords& records) {
  for (const Record& record : records)
    if (out.writeRecord(record.data(), static_cast<std::uint16_t>(record.size())) !=
        statusOk)
      return statusFailed;
  return statusOk;
}

// Frames one record as the writer does, without the library's stream: the
// key, then the length word and the data scrambled, then the check word.
// An independent framing that the fuzz targets build their inputs with.
inline void appendFramedRecord(std::vector<std::uint8_t>& file,
                               const std::uint8_t* data, std::uint16_t length) {
  std::uint16_t key = recordSeed;
  appendWord(file, key);
  const std::size_t start = file.size();
  appendWord(file, length);
  file.insert(file.end(), data, data + length);
  scrambleBytes(key, file.data() + start, 2u + length);
  appendWord(file, key);
}

// The bytes of a whole file of records.
inline std::vector<std::uint8_t> fileBytes(const FileRecords& records) {
  std::vector<std::uint8_t> file;
  for (const Record& record : records)
    appendFramedRecord(file, record.data(), static_cast<std::uint16_t>(record.size()));
  return file;
}

}  // namespace qv::testing
