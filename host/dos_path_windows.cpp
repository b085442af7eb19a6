#include <windows.h>

#include "host/dos_path.h"

// On Windows a DOS path is a native path: drive letters, both separators
// and letter-blind names are the file system's own, so every path is handed
// on as it is. Only the checks of the contract are made here.

namespace qv {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

bool exists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool isDirectory(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

}  // namespace

Status resolveExistingPath(std::string_view dosPath, std::string& hostPath) {
  hostPath.clear();
  const std::string path(dosPath);
  if (path.empty() || !exists(path)) return statusFailed;
  hostPath = path;
  return statusOk;
}

Status resolveCreatePath(std::string_view dosPath, std::string& hostPath) {
  hostPath.clear();
  const std::string path(dosPath);
  const std::size_t driveEnd = path.size() >= 2 && path[1] == ':' ? 2 : 0;
  if (path.size() == driveEnd || isSeparator(path.back())) return statusFailed;
  std::size_t nameStart = driveEnd;
  for (std::size_t i = driveEnd; i < path.size(); ++i) {
    if (isSeparator(path[i])) nameStart = i + 1;
  }
  const std::string_view name = dosPath.substr(nameStart);
  if (name == "." || name == "..") return statusFailed;
  // The drive alone ("C:") stands for its current directory.
  const std::string directory = path.substr(0, nameStart);
  if (!directory.empty() && !isDirectory(directory)) return statusFailed;
  hostPath = path;
  return statusOk;
}

Status resolveTypedPath(std::string_view typedPath, std::string& hostPath) {
  return resolveExistingPath(typedPath, hostPath);
}

}  // namespace qv
