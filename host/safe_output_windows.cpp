#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>

#include "host/safe_output.h"
#include "host/temporary_name.h"

namespace qv {

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::create(std::string_view targetPath) {
  discard();
  targetPath_.assign(targetPath);
  if (targetPath_.empty()) return statusFailed;

  // _O_EXCL makes the name unique. The C runtime opens it shared for reading
  // and writing, so the caller can write it by name meanwhile.
  TemporaryNames names(static_cast<unsigned>(_getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = names.next(targetPath_);
    descriptor_ =
        _open(candidate.c_str(),
              _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (descriptor_ != -1) {
      temporaryPath_ = std::move(candidate);
      return statusOk;
    }
    if (errno != EEXIST) break;
  }
  return statusFailed;
}

namespace {

// Windows refuses to write a read-only file; a move onto one is refused
// here as well, since not every implementation of MoveFileEx does.
bool isReadOnly(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

}  // namespace

// _commit flushes the file's data to the disk (FlushFileBuffers). The move
// with MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk,
// which takes the place of the directory flush of POSIX.
Status ReplacementFile::commit() {
  if (descriptor_ == -1) return statusFailed;
  bool complete = _commit(descriptor_) == 0;
  complete = _close(descriptor_) == 0 && complete;
  descriptor_ = -1;
  if (complete && isReadOnly(targetPath_)) complete = false;
  if (complete) {
    complete = MoveFileExA(temporaryPath_.c_str(), targetPath_.c_str(),
                           MOVEFILE_REPLACE_EXISTING |
                               MOVEFILE_WRITE_THROUGH) != 0;
  }
  if (!complete) {
    discard();
    return statusFailed;
  }
  temporaryPath_.clear();
  return statusOk;
}

void ReplacementFile::discard() {
  if (descriptor_ != -1) {
    _close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporaryPath_.empty()) {
    _unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

}  // namespace qv
