#include "db/database_bytes.h"

#include <sstream>
#include <string>

#include "db/record_stream.h"

namespace qv {

Status readDatabaseBytes(std::span<const std::uint8_t> file,
                         Database& database) {
  std::stringbuf source(std::string(file.begin(), file.end()), std::ios::in);
  iqvstr stream(source);
  return database.readDatabase(stream);
}

Status writeDatabaseBytes(const Database& database,
                          std::vector<std::uint8_t>& file) {
  std::stringbuf sink(std::ios::out);
  oqvstr stream(sink);
  if (database.writeDatabase(stream) != statusOk) return statusFailed;
  const std::string bytes = sink.str();
  file.assign(bytes.begin(), bytes.end());
  return statusOk;
}

}  // namespace qv
