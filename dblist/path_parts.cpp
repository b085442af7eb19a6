#include "dblist/path_parts.h"

namespace qv {

namespace {

constexpr std::string_view separators = "\\/";

bool isSeparator(char c) { return separators.find(c) != std::string_view::npos; }

std::string cut(std::string_view part, std::size_t limit) {
  return std::string(part.substr(0, limit));
}

}  // namespace

std::string upperCasePath(std::string_view path) {
  std::string upper(path);
  for (char& c : upper)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return upper;
}

Status splitPath(std::string_view path, PathParts& parts) {
  parts = {};
  const std::size_t first = path.find_first_not_of(' ');
  if (first == std::string_view::npos) return statusOk;
  path.remove_prefix(first);

  if (path.size() >= 2 && path[1] == ':') {
    parts.drive = cut(path, maxDriveLength);
    path.remove_prefix(2);
  }

  const std::size_t separator = path.find_last_of(separators);
  const std::size_t lastStart =
      separator == std::string_view::npos ? 0 : separator + 1;
  const std::string_view last = path.substr(lastStart);

  // A last component of "." or ".." refers to a directory: it has no name.
  if (last == "." || last == "..") {
    parts.directory = path;
  } else {
    parts.directory = path.substr(0, lastStart);
    const std::size_t dot = last.rfind('.');
    parts.name = cut(last.substr(0, dot), maxNameLength);
    if (dot != std::string_view::npos)
      parts.extension = cut(last.substr(dot), maxExtensionLength);
  }
  return parts.directory.size() <= maxDirectoryLength ? statusOk
                                                      : statusFailed;
}

std::string buildPath(const PathParts& parts) {
  std::string path;
  if (!parts.drive.empty()) {
    path += parts.drive[0];
    path += ':';
  }
  if (!parts.directory.empty()) {
    path += parts.directory;
    if (!isSeparator(parts.directory.back())) path += '\\';
  }
  path += parts.name;
  if (!parts.extension.empty()) {
    if (parts.extension[0] != '.') path += '.';
    path += parts.extension;
  }
  return path;
}

Status deriveReportPaths(std::string_view argument, ReportPaths& paths) {
  PathParts parts;
  const Status split = splitPath(upperCasePath(argument), parts);
  if (parts.extension.empty()) parts.extension = ".QV2";
  paths.input = buildPath(parts);
  paths.output.clear();
  if (split != statusOk) return statusFailed;
  parts.extension = ".TXT";
  paths.output = buildPath(parts);
  return statusOk;
}

}  // namespace qv
