#include "host/same_file.h"

#include <filesystem>
#include <system_error>

#include "host/filesystem_path.h"

namespace qv {

namespace {

namespace fs = std::filesystem;

// Windows opens a directory named with a trailing separator ("SITES\"), but
// the runtime's stat beneath std::filesystem refuses the name; it is compared
// without the separator there. On POSIX the separator stays: "site.txt/"
// names no file.
fs::path comparable(const char* name) {
  fs::path path = filesystemPath(name);
  if constexpr (fs::path::preferred_separator == '\\') {
    if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  }
  return path;
}

}  // namespace

bool isSameFile(const char* first, const char* second) {
  // A path that names no file is an error here, which answers false.
  std::error_code error;
  const bool same = fs::equivalent(comparable(first), comparable(second), error);
  return same && !error;
}

}  // namespace qv
