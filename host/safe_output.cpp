#include "host/safe_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "host/temporary_name.h"

namespace qv {

namespace {

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A file system that cannot flush a directory answers EINVAL; the rename is
// then as durable as that file system makes it.
Status syncDirectory(const std::string& directory) {
  const int descriptor =
      open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor == -1) return statusFailed;
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return synced ? statusOk : statusFailed;
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::create(std::string_view targetPath) {
  discard();
  targetPath_.assign(targetPath);
  if (targetPath_.empty()) return statusFailed;

  // O_EXCL makes the name unique; mode 0666 lets the kernel apply the umask
  // (and any default ACL) as for every new file.
  TemporaryNames names(static_cast<unsigned>(getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string candidate = names.next(targetPath_);
    descriptor_ = open(candidate.c_str(),
                       O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor_ != -1) {
      temporaryPath_ = std::move(candidate);
      return statusOk;
    }
    if (errno != EEXIST) break;
  }
  return statusFailed;
}

Status ReplacementFile::commit() {
  if (descriptor_ == -1) return statusFailed;
  bool complete = fsync(descriptor_) == 0;
  complete = close(descriptor_) == 0 && complete;
  descriptor_ = -1;
  if (complete) {
    complete = std::rename(temporaryPath_.c_str(), targetPath_.c_str()) == 0;
  }
  if (!complete) {
    discard();
    return statusFailed;
  }
  temporaryPath_.clear();
  return syncDirectory(directoryOf(targetPath_));
}

void ReplacementFile::discard() {
  if (descriptor_ != -1) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporaryPath_.empty()) {
    unlink(temporaryPath_.c_str());
    temporaryPath_.clear();
  }
}

}  // namespace qv
