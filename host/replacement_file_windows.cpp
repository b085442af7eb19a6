#include <fcntl.h>
#include <io.h>
#include <process.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "host/filesystem_path.h"
#include "host/replacement_file.h"
#include "host/temporary_name.h"

namespace qv {

namespace {

// How long a rename onto the target is tried again while another process
// holds the target open or renames onto it at the same moment, and the
// pause between tries.
constexpr DWORD renameRetryMilliseconds = 2000;
constexpr DWORD renamePauseMilliseconds = 10;

bool isSharingViolation(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED ||
         error == ERROR_LOCK_VIOLATION;
}

// MOVEFILE_WRITE_THROUGH returns only once the new name is on the disk,
// which takes the place of the directory flush of POSIX.
bool moveOnto(const std::string& from, const std::string& to) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (MoveFileExA(from.c_str(), to.c_str(),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
      return true;
    if (!isSharingViolation(GetLastError()) ||
        GetTickCount() - start >= renameRetryMilliseconds)
      return false;
    Sleep(renamePauseMilliseconds);
  }
}

}  // namespace

// A replacement puts its file in the directory the path names, as the file
// system resolves it, under the path's last name; links are not followed.
bool replacesOnePlace(std::string_view first, std::string_view second) {
  namespace fs = std::filesystem;
  const auto place = [](std::string_view path, fs::path& where) {
    std::error_code error;
    const fs::path absolute = fs::absolute(filesystemPath(path), error);
    if (error || !absolute.has_filename()) return false;
    const fs::path directory = fs::weakly_canonical(absolute.parent_path(), error);
    where = (error ? absolute.parent_path().lexically_normal() : directory) /
            absolute.filename();
    return true;
  };
  fs::path one;
  fs::path other;
  return place(first, one) && place(second, other) && one == other;
}

ReplacementFile::~ReplacementFile() { discard(); }

// Windows refuses to write a read-only file, and the replacement refuses
// it likewise; a directory or device in the way cannot be replaced.
Status ReplacementFile::create(std::string_view targetPath) {
  discard();
  replacedPath_.clear();
  directoryPath_.clear();
  writeFailed_ = false;
  failure_ = Failure::target;
  if (targetPath.empty()) return statusFailed;
  const std::string target(targetPath);
  // The directory for messages: C:\SITES for C:\SITES\OUT.json, but a
  // root (C:\ or C:) whole.
  const std::size_t separator = target.find_last_of("/\\:");
  const bool root = separator != std::string::npos &&
                    (separator == 0 || target[separator] == ':' ||
                     target[separator - 1] == ':');
  directoryPath_ = separator == std::string::npos
                       ? std::string(1, '.')
                       : target.substr(0, root ? separator + 1 : separator);
  const DWORD attributes = GetFileAttributesA(target.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY |
                     FILE_ATTRIBUTE_DEVICE)) != 0)
    return statusFailed;

  // _O_EXCL makes the name unique; the descriptor stays open for every
  // write, so the name is never opened again. Every use of the descriptor
  // and the name is held against a console event (see InterruptCleanup).
  TemporaryNames names(static_cast<unsigned>(_getpid()));
  const InterruptCleanup::Hold hold;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // A name of the file system holds at most 255 characters, each of one
    // byte or more in the program's code page.
    std::string candidate = names.next(target, 255);
    if (candidate.empty()) break;
    descriptor_ =
        _open(candidate.c_str(),
              _O_RDWR | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
              _S_IREAD | _S_IWRITE);
    if (descriptor_ != -1) {
      temporaryPath_ = std::move(candidate);
      replacedPath_ = target;
      cleanup_.join(temporaryPath_.c_str(), &descriptor_);
      failure_ = Failure::none;
      return statusOk;
    }
    if (errno != EEXIST) break;
  }
  failure_ = Failure::temporary;
  return statusFailed;
}

Status ReplacementFile::write(const void* bytes, std::size_t count) {
  const InterruptCleanup::Hold hold;
  if (descriptor_ == -1 || writeFailed_) return statusFailed;
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const unsigned piece = count > 0x40000000u ? 0x40000000u
                                               : static_cast<unsigned>(count);
    const int written = _write(descriptor_, next, piece);
    if (written <= 0) {
      writeFailed_ = true;
      return statusFailed;
    }
    next += written;
    count -= static_cast<std::size_t>(written);
  }
  return statusOk;
}

// _commit flushes the file's data to the disk (FlushFileBuffers).
Status ReplacementFile::commit() {
  const InterruptCleanup::Hold hold;
  failure_ = Failure::write;
  if (descriptor_ == -1) return statusFailed;
  bool complete = !writeFailed_ && _commit(descriptor_) == 0;
  complete = _close(descriptor_) == 0 && complete;
  descriptor_ = -1;
  if (complete) complete = moveOnto(temporaryPath_, replacedPath_);
  if (!complete) _unlink(temporaryPath_.c_str());
  cleanup_.leave();
  temporaryPath_.clear();
  if (complete) failure_ = Failure::none;
  return complete ? statusOk : statusFailed;
}

void ReplacementFile::discard() {
  const InterruptCleanup::Hold hold;
  if (descriptor_ != -1) {
    _close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporaryPath_.empty()) {
    _unlink(temporaryPath_.c_str());
    cleanup_.leave();
    temporaryPath_.clear();
  }
}

}  // namespace qv
