#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "db/status.h"
#include "host/interrupt_cleanup.h"

namespace qv {

// Replaces a file only once its new contents are complete and on the disk.
//
//   ReplacementFile file;
//   if (file.create(path) != statusOk) ...      // nothing touched yet
//   if (file.write(bytes, size) != statusOk) ... // as often as needed
//   if (file.commit() != statusOk) ...           // the earlier file stays
//
// create() makes a temporary file beside the file to replace, exclusively
// (a name that exists, a link included, is never opened), named after it
// with a dot and six letters or digits (SITE.QV2.k3J9aQ; a name too long
// for the seven more bytes is cut, see TemporaryNames). Every byte goes
// through write() to the descriptor that this create opened: the name is
// never opened again, so swapping it for a link in between leads nowhere.
// The directory is reached once, by create(), and every later step works
// in the directory that create() found, through a descriptor held open on
// it: a link put in the path meanwhile cannot move the file elsewhere.
// Until commit() the earlier file is untouched; discard(), the destructor
// and an interrupting signal or, on Windows, console event (see
// InterruptCleanup) remove the temporary file. SIGKILL, TerminateProcess
// or a power cut can leave it behind.
//
// The file replaced is the one the path names. When the path is a
// symbolic link, the link is followed and the file it leads to is
// replaced in that file's own directory, so the link stays; a dangling
// link gets the new file at the path it names. A link anywhere in the
// path, a link to a directory as much as the link at its end, is followed
// only when its owner is the caller, the owner of its directory or root:
// another user's link in a shared directory is refused, since following
// it would let that user pick the file to overwrite. A hard-linked file is
// replaced by a new one; its other names keep the earlier contents.
//
// A replaced file keeps its permission bits (read, write and execute for
// owner, group and others) and, where the caller may set them, its owner
// and group. A new file gets 0666 less the umask. The directory needs room
// for both copies while the replacement runs, and the caller must be
// allowed to create a file in it: a file that the caller may write in a
// directory that the caller may not write into cannot be replaced, though
// the shell's > could write over it in place.
//
// On Windows links are not followed, permissions are the file system's
// own, and a read-only target is refused as on POSIX.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file, discarding one still pending. Fails, with
  // nothing created, when the directory does not exist or cannot be
  // written, when the file to replace is not a regular file (a directory,
  // a device, a named pipe), when the caller could not open it for writing
  // (a write-protected file; root may replace one, as cp may), and for a
  // link that is not followed (above).
  [[nodiscard]] Status create(std::string_view targetPath);

  // Appends count bytes to the temporary file. Once a write has failed
  // every later one fails too, and so does commit(): the file never gets
  // a gap in its middle.
  [[nodiscard]] Status write(const void* bytes, std::size_t count);

  // Flushes the temporary file to the disk, renames it onto the file to
  // replace and flushes the directory. Fails when nothing is pending, when
  // a write failed, and when the flush or the rename fails (the temporary
  // file is then removed and the earlier file stays as it was); a failed
  // flush of the directory fails too, with the new file in place. Fails as
  // well when the temporary name no longer leads to the file written (it
  // was swapped): the name is then left to whoever put it there. A swap in
  // the instant between that check and the rename puts the swapped-in file
  // in place of the earlier one; the rename cannot be undone, but the
  // commit sees it (the name then leads elsewhere while the file written
  // still has a name) and fails. A later replacement of the same file by
  // another run, which leaves the file written without a name, is no
  // failure. A directory the caller may write into but not read (a drop
  // box) cannot be flushed; the rename is then as durable as the file
  // system makes it. On Windows a rename that meets another process's
  // rename or open file is tried again for up to two seconds.
  [[nodiscard]] Status commit();

  // Removes the temporary file; nothing happens when none is pending.
  void discard();

  // What the last create() or commit() that failed ran into.
  enum class Failure {
    none,
    target,     // the path cannot be replaced (no such directory, not a
                // regular file, write-protected, another user's link)
    temporary,  // no temporary file could be created in the directory
    write,      // a write, flush, close or rename failed
    temporarySwapped,  // the temporary name led elsewhere before the
                       // rename: nothing was replaced
    outputSwapped,     // after the rename the name leads to a file that
                       // was not written here: someone swapped the
                       // temporary during the rename
  };
  Failure failure() const { return failure_; }

  // The directory of the file to replace as create() reached it ("." for
  // a name without one): for messages.
  const std::string& directoryPath() const { return directoryPath_; }

  // The temporary file's path, empty when none is pending: for messages
  // and tests, never to be opened.
  const std::string& temporaryPath() const { return temporaryPath_; }

  // The file that commit() replaces, links followed; set by create().
  const std::string& replacedPath() const { return replacedPath_; }

 private:

  std::string replacedPath_;
  std::string temporaryPath_;
  std::string directoryPath_;
  int descriptor_ = -1;    // the temporary file, open from create to commit
  bool writeFailed_ = false;
  Failure failure_ = Failure::none;
#ifndef _WIN32
  void closeDirectory();
  int directory_ = -1;         // where both names are, open from create on
  std::string replacedName_;   // the two names in it
  std::string temporaryName_;
  unsigned long long device_ = 0;  // identity of the temporary file, to
  unsigned long long inode_ = 0;   // tell it from a name swapped in its place
#endif
  InterruptCleanup cleanup_;
};

// Whether replacements of both paths would put their files at one place:
// the same name in the same directory, reached as create() reaches it
// (links followed under its rule; on Windows as the file system resolves
// the directory), whether or not a file is there yet. False when either
// path cannot be replaced: a write to it fails on its own.
[[nodiscard]] bool replacesOnePlace(std::string_view first, std::string_view second);

}  // namespace qv
