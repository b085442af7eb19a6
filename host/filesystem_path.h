#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace qv {

// The programs hold host paths as narrow strings: the bytes of their
// command lines. On POSIX those bytes are the name. On Windows they are
// text in the active code page, UTF-8 by the executables' manifest (see
// utf8_code_page.manifest), which every narrow call of Windows and of its
// C runtime reads them in. std::filesystem converts a narrow string with
// the C library's locale instead, which gets any name outside ASCII wrong:
// a host path becomes a std::filesystem::path only through these two.

// The path that hostPath names. On Windows a byte sequence that is no text
// of the code page becomes U+FFFD and names no file the user meant.
std::filesystem::path filesystemPath(std::string_view hostPath);

// The host path of path, in the form the narrow calls take.
std::string hostPathOf(const std::filesystem::path& path);

}  // namespace qv
