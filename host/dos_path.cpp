#include "host/dos_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

namespace qv {

namespace {

bool isSeparator(char c) { return c == '\\' || c == '/'; }

unsigned char foldAscii(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 32)
                                      : byte;
}

bool equalIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (foldAscii(a[i]) != foldAscii(b[i])) return false;
  }
  return true;
}

// The empty path stands for the current directory.
std::string join(const std::string& directory, std::string_view name) {
  std::string path = directory;
  if (!path.empty() && path.back() != '/') path += '/';
  path += name;
  return path;
}

bool entryExists(const std::string& path) {
  struct stat status;
  return lstat(path.c_str(), &status) == 0;
}

bool isDirectory(const std::string& path) {
  struct stat status;
  return stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

enum class Scan { found, notFound, unreadable };

// Looks in directory for the byte-wise smallest entry name equal to name
// regardless of ASCII letter case; with directoriesOnly, other entries are
// passed over.
Scan findCaseVariant(const std::string& directory, std::string_view name,
                     bool directoriesOnly, std::string& found) {
  DIR* listing = opendir(directory.empty() ? "." : directory.c_str());
  // A directory that may be entered but not listed (a drop box) has no
  // variants to offer: the name is then used as spelled.
  if (listing == nullptr)
    return errno == EACCES ? Scan::notFound : Scan::unreadable;
  bool any = false;
  while (const dirent* entry = readdir(listing)) {
    const std::string_view entryName(entry->d_name);
    if (entryName == "." || entryName == "..") continue;
    if (!equalIgnoringAsciiCase(entryName, name)) continue;
    if (any && entryName >= found) continue;
    if (directoriesOnly && !isDirectory(join(directory, entryName))) continue;
    found.assign(entryName);
    any = true;
  }
  closedir(listing);
  return any ? Scan::found : Scan::notFound;
}

enum class Mode { existing, create };

Status resolve(std::string_view dosPath, Mode mode, std::string& hostPath) {
  hostPath.clear();
  if (dosPath.empty()) return statusFailed;
  if (dosPath.size() >= 2 && dosPath[1] == ':') return statusFailed;
  if (mode == Mode::create && isSeparator(dosPath.back())) return statusFailed;

  std::vector<std::string_view> components;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= dosPath.size(); ++i) {
    if (i == dosPath.size() || isSeparator(dosPath[i])) {
      if (i > start) components.push_back(dosPath.substr(start, i - start));
      start = i + 1;
    }
  }

  std::string path = isSeparator(dosPath[0]) ? "/" : "";
  if (components.empty()) {
    if (mode == Mode::create) return statusFailed;
    hostPath = path;
    return statusOk;
  }

  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (component == "." || component == "..") {
      if (last && mode == Mode::create) return statusFailed;
      path = join(path, component);
      continue;
    }
    const std::string spelled = join(path, component);
    if (entryExists(spelled)) {
      path = spelled;
      continue;
    }
    std::string variant;
    switch (findCaseVariant(path, component, !last, variant)) {
      case Scan::found:
        path = join(path, variant);
        break;
      case Scan::notFound:
        if (!last || mode != Mode::create) return statusFailed;
        path = spelled;
        break;
      case Scan::unreadable:
        return statusFailed;
    }
  }
  hostPath = std::move(path);
  return statusOk;
}

}  // namespace

Status resolveExistingPath(std::string_view dosPath, std::string& hostPath) {
  return resolve(dosPath, Mode::existing, hostPath);
}

Status resolveCreatePath(std::string_view dosPath, std::string& hostPath) {
  return resolve(dosPath, Mode::create, hostPath);
}

Status resolveTypedPath(std::string_view typedPath, std::string& hostPath) {
  const std::string typed(typedPath);
  if (!typed.empty() && entryExists(typed)) {
    hostPath = typed;
    return statusOk;
  }
  return resolveExistingPath(typedPath, hostPath);
}

}  // namespace qv
