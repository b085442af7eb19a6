#pragma once

#include "db/database.h"
#include "qvdb/file_walk.h"

namespace qv::qvdb {

// Loads a whole database file held in memory with the library's own reader,
// so that a command accepts exactly the files that dblist accepts. Returns
// the reader's status; on -1 the tables are as the reader leaves them.
[[nodiscard]] Status readDatabaseBytes(ByteView file, Database& database);

}  // namespace qv::qvdb
