#pragma once

namespace qv {

// True when both host paths reach one file on disk (same device and inode),
// whatever spelling, hard link or symbolic link leads there. False when
// either path does not name an existing file.
[[nodiscard]] bool isSameFile(const char* first, const char* second);

}  // namespace qv
