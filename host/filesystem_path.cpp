#include "host/filesystem_path.h"

namespace qv {

// On POSIX a path's bytes are taken and given back unchanged.

std::filesystem::path filesystemPath(std::string_view hostPath) {
  return std::filesystem::path(hostPath);
}

std::string hostPathOf(const std::filesystem::path& path) { return path.string(); }

}  // namespace qv
