#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "host/temporary_name.h"

namespace qv {

namespace {

// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int maxLinksFollowed = 40;

std::string directoryOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// The link's text; fails on an empty one.
bool readLink(const std::string& path, std::size_t sizeHint, std::string& text) {
  std::vector<char> buffer(sizeHint + 2);
  for (;;) {
    const ssize_t length = readlink(path.c_str(), buffer.data(), buffer.size());
    if (length <= 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);  // the link grew since lstat
  }
}

// The file that a replacement of path replaces: path itself unless it is a
// symbolic link, else the end of the chain of links. Links are followed
// only when the caller, root or the owner of the link's directory made
// them: in a directory that others may write into, the rule that the
// kernel applies to links in sticky directories.
Status followLinks(const std::string& path, std::string& file) {
  std::string current = path;
  for (int followed = 0;; ++followed) {
    struct stat entry;
    if (lstat(current.c_str(), &entry) != 0) {
      if (errno != ENOENT) return statusFailed;
      file = current;  // a new file, or the end of a dangling link
      return statusOk;
    }
    if (!S_ISLNK(entry.st_mode)) {
      file = current;
      return statusOk;
    }
    if (followed == maxLinksFollowed) return statusFailed;
    struct stat directory;
    if (stat(directoryOf(current).c_str(), &directory) != 0) return statusFailed;
    if (entry.st_uid != geteuid() && entry.st_uid != 0 &&
        entry.st_uid != directory.st_uid)
      return statusFailed;
    std::string text;
    if (!readLink(current, static_cast<std::size_t>(entry.st_size), text))
      return statusFailed;
    current = text[0] == '/' ? text : directoryOf(current) + "/" + text;
  }
}

// Gives the new file the earlier one's owner and group where the caller may
// (root: both; a member of the group: the group), then its permission bits;
// chown comes first since it may clear bits. Set-id and sticky bits are not
// carried over: they mean nothing on a data file and vouch for an owner the
// new file may not have.
Status takeOverPermissions(int descriptor, const struct stat& earlier) {
  if (fchown(descriptor, earlier.st_uid, earlier.st_gid) != 0) {
    [[maybe_unused]] const int ignored =
        fchown(descriptor, static_cast<uid_t>(-1), earlier.st_gid);
  }
  return fchmod(descriptor, earlier.st_mode & 0777) == 0 ? statusOk
                                                         : statusFailed;
}

// A file system that cannot flush a directory answers EINVAL; a directory
// the caller may write but not read (EACCES) cannot be opened to flush.
// The rename is then as durable as that file system makes it.
Status syncDirectory(const std::string& directory) {
  const int descriptor =
      open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor == -1) return errno == EACCES ? statusOk : statusFailed;
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return synced ? statusOk : statusFailed;
}

}  // namespace

ReplacementFile::~ReplacementFile() { discard(); }

Status ReplacementFile::create(std::string_view targetPath) {
  discard();
  replacedPath_.clear();
  writeFailed_ = false;
  if (targetPath.empty()) return statusFailed;
  std::string file;
  if (followLinks(std::string(targetPath), file) != statusOk)
    return statusFailed;

  struct stat earlier;
  const bool replacing = lstat(file.c_str(), &earlier) == 0;
  if (!replacing && errno != ENOENT) return statusFailed;
  if (replacing) {
    if (!S_ISREG(earlier.st_mode)) return statusFailed;
    if (faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0)
      return statusFailed;
  }

  // A new file starts as 0666 less the umask (and any default ACL), as
  // every new file does. A replacement starts private and gets the earlier
  // file's permissions only once it is its owner's: nobody it was hidden
  // from may open it meanwhile.
  const mode_t startMode = replacing ? 0600 : 0666;
  TemporaryNames names(static_cast<unsigned>(getpid()));
  {
    const InterruptCleanup::Hold hold;
    for (int attempt = 0; attempt < 100 && descriptor_ == -1; ++attempt) {
      std::string candidate = names.next(file);
      descriptor_ = open(candidate.c_str(),
                         O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                         startMode);
      if (descriptor_ == -1) {
        if (errno != EEXIST) break;
        continue;
      }
      struct stat created;
      if (fstat(descriptor_, &created) != 0) {
        close(descriptor_);
        descriptor_ = -1;
        unlink(candidate.c_str());
        break;
      }
      device_ = created.st_dev;
      inode_ = created.st_ino;
      temporaryPath_ = std::move(candidate);
      cleanup_.join(temporaryPath_.c_str());
    }
  }
  if (descriptor_ == -1) return statusFailed;
  if (replacing && takeOverPermissions(descriptor_, earlier) != statusOk) {
    discard();
    return statusFailed;
  }
  replacedPath_ = std::move(file);
  return statusOk;
}

Status ReplacementFile::write(const void* bytes, std::size_t count) {
  if (descriptor_ == -1 || writeFailed_) return statusFailed;
  const auto* next = static_cast<const char*>(bytes);
  while (count > 0) {
    const ssize_t written = ::write(descriptor_, next, count);
    if (written < 0) {
      if (errno == EINTR) continue;
      writeFailed_ = true;
      return statusFailed;
    }
    next += written;
    count -= static_cast<std::size_t>(written);
  }
  return statusOk;
}

Status ReplacementFile::commit() {
  if (descriptor_ == -1) return statusFailed;
  bool complete = !writeFailed_ && fsync(descriptor_) == 0;
  complete = close(descriptor_) == 0 && complete;
  descriptor_ = -1;
  if (complete) {
    const InterruptCleanup::Hold hold;
    struct stat named;
    const bool stillOurs = lstat(temporaryPath_.c_str(), &named) == 0 &&
                           named.st_dev == device_ && named.st_ino == inode_;
    if (!stillOurs) {
      cleanup_.leave();
      temporaryPath_.clear();  // not ours to remove
      return statusFailed;
    }
    complete = std::rename(temporaryPath_.c_str(), replacedPath_.c_str()) == 0;
    if (complete) {
      cleanup_.leave();
      temporaryPath_.clear();
    }
  }
  if (!complete) {
    discard();
    return statusFailed;
  }
  return syncDirectory(directoryOf(replacedPath_));
}

void ReplacementFile::discard() {
  if (descriptor_ != -1) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (temporaryPath_.empty()) return;
  const InterruptCleanup::Hold hold;
  struct stat named;
  if (lstat(temporaryPath_.c_str(), &named) == 0 && named.st_dev == device_ &&
      named.st_ino == inode_)
    unlink(temporaryPath_.c_str());
  cleanup_.leave();
  temporaryPath_.clear();
}

}  // namespace qv
