#pragma once

#include <string>
#include <string_view>

#include "db/status.h"

namespace qv {

// A DOS path as the programs derive it (upper-cased, backslashes or slashes)
// is mapped onto the host file the DOS user means. Backslash and slash both
// separate components, a leading one makes the path absolute, empty
// components are skipped, and "." and ".." pass through unchanged. A drive
// ("X:" as the first two characters) has no meaning on this host and fails.
//
// Each other component is taken as spelled when an entry of that exact name
// exists. Otherwise the directory is scanned for entries equal to it
// regardless of ASCII letter case; of several such entries the byte-wise
// smallest name is taken, and a component that is not the last one only
// matches directories. A directory that cannot be listed (one that others
// may write into and enter but not read) offers no such entries, and the
// name is taken as spelled. hostPath gets the components joined with "/".
//
// On Windows a DOS path is a native one, drive included, and hostPath gets
// it unchanged; the existence checks below still apply.

// The path of an existing entry; fails when a component is missing.
[[nodiscard]] Status resolveExistingPath(std::string_view dosPath,
                                         std::string& hostPath);

// The path of a file to be created or replaced. The directories resolve as
// above and must exist; the last component names an existing entry that
// matches regardless of case (that is the one to replace), or else keeps the
// derived spelling. Fails when the path ends in a separator, "." or "..".
[[nodiscard]] Status resolveCreatePath(std::string_view dosPath,
                                       std::string& hostPath);

// A path as the user typed it: taken as typed when such an entry exists, and
// resolved like resolveExistingPath only when it does not.
[[nodiscard]] Status resolveTypedPath(std::string_view typedPath,
                                      std::string& hostPath);

}  // namespace qv
