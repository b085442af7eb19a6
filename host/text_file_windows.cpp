#include "host/text_file.h"

namespace qv {

// The C runtime's text mode stores every line feed as carriage return and
// line feed, which is the listing's format.
std::FILE* openTextFile(const char* path) { return std::fopen(path, "wt"); }

}  // namespace qv
