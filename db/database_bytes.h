#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "db/database.h"
#include "db/status.h"

namespace qv {

// A database file held in memory, for code that gets its input as bytes and
// hands its output on as bytes (the exporters and importers, which also run
// where there is no file system). The same reader and writer as for files.

// readDatabase on the given file bytes.
[[nodiscard]] Status readDatabaseBytes(std::span<const std::uint8_t> file,
                                       Database& database);

// writeDatabase into file, which is replaced by the complete file's bytes.
[[nodiscard]] Status writeDatabaseBytes(const Database& database,
                                        std::vector<std::uint8_t>& file);

}  // namespace qv
