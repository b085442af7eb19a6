#pragma once

#include <string>
#include <string_view>

#include "db/status.h"

namespace qv {

// Replaces a file only once its new contents are complete. create() makes an
// empty temporary file beside the target, named after it with a dot and six
// random letters or digits (SITE.QV2.k3J9aQ), so it stays on the same file
// system. The caller writes the temporary file by name, closes it, checks
// that close, and then calls commit(); until then the earlier target file
// is untouched. A file still pending is removed by the destructor.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ~ReplacementFile();

  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  // Creates the temporary file with the permissions of any newly created
  // file (0666 less the umask), discarding one still pending. Fails when the
  // target's directory does not exist or cannot be written.
  [[nodiscard]] Status create(std::string_view targetPath);

  // The temporary file to write; empty when none is pending.
  const std::string& temporaryPath() const { return temporaryPath_; }

  // Flushes the temporary file's data, renames it onto the target and
  // flushes the directory. If the flush or the rename fails (a directory in
  // the way, say), the temporary file is removed and the target stays as it
  // was; a failed directory flush fails too, with the new file in place. A
  // symbolic link at the target is itself replaced, not the file it led to.
  // On Windows the move is MoveFileEx with write-through, which stands for
  // the directory flush, and a read-only target fails the commit.
  [[nodiscard]] Status commit();

  // Removes the temporary file; nothing happens when none is pending.
  void discard();

 private:
  std::string targetPath_;
  std::string temporaryPath_;
  int descriptor_ = -1;  // the temporary file, kept open for its flush
};

}  // namespace qv
