#include "qvdb/database_bytes.h"

#include <streambuf>

#include "db/record_stream.h"

namespace qv::qvdb {

namespace {

// A read-only stream buffer over bytes in memory.
class ByteSource : public std::streambuf {
 public:
  explicit ByteSource(ByteView bytes) {
    // The get area is declared over char*, but nothing here writes to it.
    char* first = const_cast<char*>(reinterpret_cast<const char*>(bytes.data()));
    setg(first, first, first + bytes.size());
  }
};

}  // namespace

Status readDatabaseBytes(ByteView file, Database& database) {
  ByteSource source(file);
  iqvstr stream(source);
  return database.readDatabase(stream);
}

}  // namespace qv::qvdb
