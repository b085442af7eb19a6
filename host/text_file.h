#pragma once

#include <cstdio>

namespace qv {

// Opens a listing for writing, created or emptied, whose every line feed is
// stored as carriage return and line feed: that is the listing's format on
// every host. Output is buffered and goes through the usual stdio calls.
// fclose returns EOF when any earlier write or the final close failed, so a
// full disk or a size limit shows at the latest there. Returns nullptr when
// the file cannot be opened.
[[nodiscard]] std::FILE* openTextFile(const char* path);

}  // namespace qv
