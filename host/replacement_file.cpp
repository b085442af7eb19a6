#include "host/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <deque>
#include <string>
#include <vector>

#include "host/temporary_name.h"

namespace qv {

namespace {

// As many links in a row as the kernel follows before it gives up (ELOOP).
constexpr int maxLinksFollowed = 40;

// What the walk opens a component with: without following it, and without
// needing read permission (a drop box has none), only search permission on
// the directories on the way.
constexpr int lookupFlags = O_PATH | O_NOFOLLOW | O_CLOEXEC;

class Descriptor {
 public:
  explicit Descriptor(int descriptor = -1) : descriptor_(descriptor) {}
  ~Descriptor() { reset(); }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  Descriptor& operator=(Descriptor&& other) noexcept {
    reset(other.release());
    return *this;
  }
  int get() const { return descriptor_; }
  int release() {
    const int descriptor = descriptor_;
    descriptor_ = -1;
    return descriptor;
  }
  void reset(int descriptor = -1) {
    if (descriptor_ != -1) close(descriptor_);
    descriptor_ = descriptor;
  }

 private:
  int descriptor_;
};

std::string joinedPath(const std::string& directory, const std::string& name) {
  if (directory.empty()) return name;
  if (directory.back() == '/') return directory + name;
  return directory + "/" + name;
}

// The link's text, read through a descriptor open on the link itself, so
// that it is the text of the link whose owner was checked. Fails on an
// empty one.
bool readLink(int link, std::size_t sizeHint, std::string& text) {
  std::vector<char> buffer(sizeHint + 2);
  for (;;) {
    const ssize_t length = readlinkat(link, "", buffer.data(), buffer.size());
    if (length <= 0) return false;
    if (static_cast<std::size_t>(length) < buffer.size()) {
      text.assign(buffer.data(), static_cast<std::size_t>(length));
      return true;
    }
    buffer.resize(buffer.size() * 2);
  }
}

// Links are followed only when the caller, root or the owner of the link's
// directory made them: in a directory that others may write into, the rule
// that the kernel applies to links in sticky directories.
bool mayFollow(const struct stat& link, int directory) {
  struct stat holder;
  if (fstat(directory, &holder) != 0) return false;
  return link.st_uid == geteuid() || link.st_uid == 0 ||
         link.st_uid == holder.st_uid;
}

// Where a replacement of a path puts its file: a directory, open, and a
// name in it.
struct Place {
  Descriptor directory;
  std::string directoryPath;  // as the walk reached it, for messages
  std::string name;
};

// Walks the path one component at a time from the working or the root
// directory, opening each directory beneath the last one found and
// following the links on the way under the rule above, so that the kernel
// never follows a link on its own. The last component need not exist
// (a new file, or the end of a dangling link); every other one must be a
// directory or a link that leads to one. A path that ends in a slash names
// a directory and cannot be replaced.
Status findPlace(const std::string& path, Place& place) {
  if (path.empty() || path.back() == '/') return statusFailed;
  std::deque<std::string> pending;
  const auto addComponents = [&pending](const std::string& text) {
    std::vector<std::string> components;
    std::size_t start = 0;
    while (start <= text.size()) {
      std::size_t slash = text.find('/', start);
      if (slash == std::string::npos) slash = text.size();
      if (slash > start) components.push_back(text.substr(start, slash - start));
      start = slash + 1;
    }
    pending.insert(pending.begin(), components.begin(), components.end());
  };
  Descriptor directory;
  std::string directoryPath;
  const auto startAt = [&](const std::string& text) {
    const bool absolute = text[0] == '/';
    directory.reset(open(absolute ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC));
    directoryPath = absolute ? "/" : "";
    return directory.get() != -1;
  };
  if (!startAt(path)) return statusFailed;
  addComponents(path);

  int followed = 0;
  std::string name;
  while (!pending.empty()) {
    std::string component = std::move(pending.front());
    pending.pop_front();
    const bool last = pending.empty();
    if (component == "." && !last) continue;
    // The last component is opened only when it is a link, to read it: the
    // file to replace is never opened, not even to look at it.
    struct stat status;
    if (last) {
      if (fstatat(directory.get(), component.c_str(), &status,
                  AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno != ENOENT) return statusFailed;
        name = std::move(component);  // a new file
        break;
      }
      if (!S_ISLNK(status.st_mode)) {
        name = std::move(component);
        break;
      }
    }
    Descriptor entry(openat(directory.get(), component.c_str(), lookupFlags));
    if (entry.get() == -1) {
      if (errno != ENOENT || !last) return statusFailed;
      name = std::move(component);  // gone since: a new file
      break;
    }
    if (fstat(entry.get(), &status) != 0) return statusFailed;
    if (S_ISLNK(status.st_mode)) {
      std::string text;
      if (++followed > maxLinksFollowed || !mayFollow(status, directory.get()) ||
          !readLink(entry.get(), static_cast<std::size_t>(status.st_size), text))
        return statusFailed;
      // A link whose text ends in a slash names a directory, as does one
      // that leads to "." or "..": the check of the file refuses those.
      if (text[0] == '/' && !startAt(text)) return statusFailed;
      if (pending.empty() && text.back() == '/') return statusFailed;
      addComponents(text);
      if (pending.empty()) return statusFailed;  // the link is "/"
      continue;
    }
    if (last) {
      name = std::move(component);  // no longer a link
      break;
    }
    if (!S_ISDIR(status.st_mode)) return statusFailed;
    directoryPath = joinedPath(directoryPath, component);
    directory = std::move(entry);
  }
  if (name.empty()) return statusFailed;
  place.name = std::move(name);
  place.directory = std::move(directory);
  place.directoryPath = directoryPath.empty() ? "." : directoryPath;
  return statusOk;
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
Status syncDirectory(int directory) {
  const int descriptor =
      openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor == -1) return errno == EACCES ? statusOk : statusFailed;
  const bool synced = fsync(descriptor) == 0 || errno == EINVAL;
  close(descriptor);
  return synced ? statusOk : statusFailed;
}

// The longest name the directory's file system takes.
std::size_t nameLimitOf(int directory) {
  const long limit = fpathconf(directory, _PC_NAME_MAX);
  return limit > 0 ? static_cast<std::size_t>(limit) : NAME_MAX;
}

bool isFile(const struct stat& status, unsigned long long device,
            unsigned long long inode) {
  return status.st_dev == device && status.st_ino == inode;
}

}  // namespace

bool replacesOnePlace(std::string_view first, std::string_view second) {
  Place one;
  Place other;
  struct stat oneDirectory;
  struct stat otherDirectory;
  return findPlace(std::string(first), one) == statusOk &&
         findPlace(std::string(second), other) == statusOk &&
         one.name == other.name &&
         fstat(one.directory.get(), &oneDirectory) == 0 &&
         fstat(other.directory.get(), &otherDirectory) == 0 &&
         oneDirectory.st_dev == otherDirectory.st_dev &&
         oneDirectory.st_ino == otherDirectory.st_ino;
}

ReplacementFile::~ReplacementFile() { discard(); }

void ReplacementFile::closeDirectory() {
  if (directory_ != -1) close(directory_);
  directory_ = -1;
}

Status ReplacementFile::create(std::string_view targetPath) {
  discard();
  replacedPath_.clear();
  directoryPath_.clear();
  replacedName_.clear();
  writeFailed_ = false;
  failure_ = Failure::target;
  Place place;
  if (findPlace(std::string(targetPath), place) != statusOk) return statusFailed;
  directoryPath_ = place.directoryPath;
  const int directory = place.directory.get();

  struct stat earlier;
  const bool replacing =
      fstatat(directory, place.name.c_str(), &earlier, AT_SYMLINK_NOFOLLOW) == 0;
  if (!replacing && errno != ENOENT) return statusFailed;
  if (replacing) {
    if (!S_ISREG(earlier.st_mode)) return statusFailed;
    if (faccessat(directory, place.name.c_str(), W_OK, AT_EACCESS) != 0)
      return statusFailed;
  }

  // A new file starts as 0666 less the umask (and any default ACL), as
  // every new file does. A replacement starts private and gets the earlier
  // file's permissions only once it is its owner's: nobody it was hidden
  // from may open it meanwhile.
  const mode_t startMode = replacing ? 0600 : 0666;
  const std::size_t nameLimit = nameLimitOf(directory);
  TemporaryNames names(static_cast<unsigned>(getpid()));
  {
    const InterruptCleanup::Hold hold;
    for (int attempt = 0; attempt < 100 && descriptor_ == -1; ++attempt) {
      std::string candidate = names.next(place.name, nameLimit);
      if (candidate.empty()) break;
      descriptor_ = openat(directory, candidate.c_str(),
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
        unlinkat(directory, candidate.c_str(), 0);
        break;
      }
      device_ = created.st_dev;
      inode_ = created.st_ino;
      directory_ = place.directory.release();
      temporaryName_ = std::move(candidate);
      cleanup_.join(directory_, temporaryName_.c_str());
    }
  }
  if (descriptor_ == -1) {
    failure_ = Failure::temporary;
    return statusFailed;
  }
  temporaryPath_ = joinedPath(place.directoryPath, temporaryName_);
  replacedName_ = std::move(place.name);
  if (replacing && takeOverPermissions(descriptor_, earlier) != statusOk) {
    discard();
    replacedName_.clear();
    return statusFailed;
  }
  replacedPath_ = joinedPath(place.directoryPath, replacedName_);
  failure_ = Failure::none;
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

// A second descriptor on the temporary file stays open through the
// rename: it tells, afterwards, what became of the file written. The first
// is closed before the rename, so that every failure to write the file
// keeps the earlier one.
Status ReplacementFile::commit() {
  failure_ = Failure::write;
  if (descriptor_ == -1) return statusFailed;
  Descriptor witness(fcntl(descriptor_, F_DUPFD_CLOEXEC, 0));
  bool complete = witness.get() != -1 && !writeFailed_ && fsync(descriptor_) == 0;
  complete = close(descriptor_) == 0 && complete;
  descriptor_ = -1;
  if (!complete) {
    discard();
    return statusFailed;
  }
  {
    const InterruptCleanup::Hold hold;
    struct stat named;
    const bool stillOurs =
        fstatat(directory_, temporaryName_.c_str(), &named,
                AT_SYMLINK_NOFOLLOW) == 0 &&
        isFile(named, device_, inode_);
    if (!stillOurs) {
      cleanup_.leave();
      temporaryPath_.clear();  // not ours to remove
      temporaryName_.clear();
      discard();
      failure_ = Failure::temporarySwapped;
      return statusFailed;
    }
    if (renameat(directory_, temporaryName_.c_str(), directory_,
                 replacedName_.c_str()) != 0) {
      discard();
      return statusFailed;
    }
    cleanup_.leave();
    temporaryPath_.clear();
    temporaryName_.clear();
  }
  // The temporary name may have been swapped between the check above and
  // the rename, which then put the swapped-in file in place. The name must
  // lead to the file written, or that file must have no name left: a
  // later replacement of the same file (another run's) took its place.
  struct stat placed;
  struct stat written;
  const bool landed =
      (fstatat(directory_, replacedName_.c_str(), &placed,
               AT_SYMLINK_NOFOLLOW) == 0 &&
       isFile(placed, device_, inode_)) ||
      (fstat(witness.get(), &written) == 0 && written.st_nlink == 0);
  if (!landed) {
    closeDirectory();
    failure_ = Failure::outputSwapped;
    return statusFailed;
  }
  const Status synced = syncDirectory(directory_);
  closeDirectory();
  if (synced != statusOk) return statusFailed;
  failure_ = Failure::none;
  return statusOk;
}

void ReplacementFile::discard() {
  if (descriptor_ != -1) {
    close(descriptor_);
    descriptor_ = -1;
  }
  if (!temporaryName_.empty()) {
    const InterruptCleanup::Hold hold;
    struct stat named;
    if (fstatat(directory_, temporaryName_.c_str(), &named,
                AT_SYMLINK_NOFOLLOW) == 0 &&
        isFile(named, device_, inode_))
      unlinkat(directory_, temporaryName_.c_str(), 0);
    cleanup_.leave();
    temporaryPath_.clear();
    temporaryName_.clear();
  }
  closeDirectory();
}

}  // namespace qv
