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

  // Flushes the temporary file's data to disk, renames it onto the target
  // and flushes the directory. When the data cannot be flushed or the rename
  // fails (the target is a directory, say), the temporary file is removed
  // and the target stays as it was. A failed flush of the directory after
  // the rename fails too, though the new file is in place by then.
  [[nodiscard]] Status commit();

  // Removes the temporary file; nothing happens when none is pending.
  void discard();

 private:
  std::string targetPath_;
  std::string temporaryPath_;
  int descriptor_ = -1;  // the temporary file, kept open for its flush
};

}  // namespace qv
