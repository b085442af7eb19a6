#include "db/database_bytes.h"

#include <sstream>
#include <streambuf>
#include <string>

#include "db/record_stream.h"

namespace qv {

namespace {

// A read-only stream buffer over bytes in memory.
class ByteSource : public std::streambuf {
 public:
  explicit ByteSource(std::span<const std::uint8_t> bytes) {
    // The get area is declared over char*, but nothing here writes to it.
    char* first = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(first, first, first + bytes.size());
  }
};

}  // namespace

Status readDatabaseBytes(std::span<const std::uint8_t> file,
                         Database& database) {
  ByteSource source(file);
  iqvstr stream(source);
  return database.readDatabase(stream);
}

Status writeDatabaseBytes(const Database& database,
                          std::vector<std::uint8_t>& file) {
  std::stringbuf sink(std::ios::out);
  oqvstr stream(sink);
  if (database.writeDatabase(stream) != statusOk || !stream.flush())
    return statusFailed;
  const std::string bytes = sink.str();
  file.assign(bytes.begin(), bytes.end());
  return statusOk;
}

}  // namespace qv
