#pragma once

#include <cstdint>
#include <vector>

namespace qv::fuzz {

// Runs the whole of dblist, in process, on a database file of the given
// bytes (SITE.QV2 in the current directory, argument "site") and checks what
// the run promises: a 0 exactly when the library reads the file, and then a
// listing SITE.TXT of CR LF lines with one line a subscriber; a -1 leaves no
// listing; the database file is never changed.
void checkDblistOn(const std::vector<std::uint8_t>& file);

}  // namespace qv::fuzz
