#include <algorithm>
#include <cstring>
#include <memory>

#include "db/byte_order.h"
#include "db/database.h"
#include "db/database_file.h"
#include "db/record_stream.h"

namespace qv {

Status Database::writeDatabase(oqvstr& stream) const {
  if (stream.rdstate() != std::ios::goodbit) return statusFailed;
  if (stream.writeRecord(formatTagV2.data(), formatTagV2.size()) != statusOk)
    return statusFailed;
  if (tables.writeTables(stream) != statusOk) return statusFailed;
  return stream.writeRecord(formatTagV2.data(), formatTagV2.size());
}

Status DatabaseTables::writeTables(oqvstr& stream) const {
  // The system never holds counts above the capacities; should it ever, the
  // file is refused rather than written from bytes outside the tables.
  if (subscriberCount > maxSubscribers || profileCount > maxProfiles)
    return statusFailed;

  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(chunkSize);

  // Counts, the configuration block as held (never resealed here), profiles.
  std::uint8_t* p = buffer.get();
  storeWord(p, subscriberCount);
  storeWord(p + 2, profileCount);
  p += countsSize;
  std::memcpy(p, &config, configSize);
  p += configSize;
  std::memcpy(p, profiles.data(), sizeof(Profile) * profileCount);
  const auto headerLength = static_cast<std::uint16_t>(
      headerSizeV2 + sizeof(Profile) * profileCount);
  if (stream.writeRecord(buffer.get(), headerLength) != statusOk)
    return statusFailed;

  const auto* subscriberBytes =
      reinterpret_cast<const std::uint8_t*>(subscribers.data());
  const std::size_t total = sizeof(Subscriber) * subscriberCount;
  for (std::size_t position = 0; position < total;) {
    const std::size_t length = std::min(chunkSize, total - position);
    std::memcpy(buffer.get(), subscriberBytes + position, length);
    if (stream.writeRecord(buffer.get(), static_cast<std::uint16_t>(length)) !=
        statusOk)
      return statusFailed;
    position += length;
  }
  return statusOk;
}

}  // namespace qv
