#include "host/same_file.h"

#include <filesystem>
#include <system_error>

namespace qv {

bool isSameFile(const char* first, const char* second) {
  // A path that names no file is an error here, which answers false.
  std::error_code error;
  const bool same = std::filesystem::equivalent(first, second, error);
  return same && !error;
}

}  // namespace qv
