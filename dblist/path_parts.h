#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/status.h"

namespace qv {

// A DOS path is a drive ("C:"), a directory that ends in its separator, a
// name of up to 8 characters and an extension of up to 4 with its dot. The
// path buffer of the DOS program holds 79 characters and a terminating zero.
inline constexpr std::size_t pathBufferSize = 80;
inline constexpr std::size_t maxDriveLength = 2;  // letter and colon
inline constexpr std::size_t maxDirectoryLength = 65;
inline constexpr std::size_t maxNameLength = 8;
inline constexpr std::size_t maxExtensionLength = 4;  // the dot and three

struct PathParts {
  std::string drive;      // empty, or a letter and a colon
  std::string directory;  // ends in a separator, or is a "." or ".." reference
  std::string name;
  std::string extension;  // empty, or begins with the dot
};

// Turns a to z into A to Z; every other byte stays as it is.
std::string upperCasePath(std::string_view path);

// Splits path after its leading blanks. Drive, name and extension are cut to
// their limits, keeping their first characters, as DOS does. A directory
// longer than its limit fails instead: cut, it would name another directory,
// and the rebuilt path could pass 79 characters. parts then holds that
// directory whole, for the message.
[[nodiscard]] Status splitPath(std::string_view path, PathParts& parts);

// Drive, directory (with a backslash added when it does not end in one),
// name and extension (with a dot put in front when it lacks one).
std::string buildPath(const PathParts& parts);

// The paths the report derives from its argument: the database file (".QV2"
// when the argument has no extension) and the listing beside it (".TXT").
struct ReportPaths {
  std::string input;
  std::string output;
};

// Fails when splitPath fails; input then holds the path with its directory
// whole, and output is empty.
[[nodiscard]] Status deriveReportPaths(std::string_view argument,
                                       ReportPaths& paths);

}  // namespace qv
