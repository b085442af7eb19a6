#pragma once

namespace qv {

// True when both host paths reach one file on disk (on POSIX the same device
// and inode, on Windows the same volume and file index), whatever spelling,
// hard link or symbolic link leads there. False when either path does not
// name an existing file.
[[nodiscard]] bool isSameFile(const char* first, const char* second);

}  // namespace qv
