#pragma once

#include <cstddef>
#include <random>
#include <string>

namespace qv {

// Names for a temporary file beside its target: the target's path, a dot
// and six random letters or digits, a fresh one each call. The names are
// only candidates: uniqueness comes from creating the file exclusively, and
// the caller asks again on a clash.
//
// A target whose name leaves no room for the seven more bytes within the
// file system's limit on a name (255 bytes on most) gets a temporary named
// after as much of its name as fits, cut between two characters of UTF-8,
// so that every name the file system takes can be replaced
// (NAME...NAME.k3J9aQ, 255 bytes).
class TemporaryNames {
 public:
  // The process id keeps two runs started in the same clock tick apart.
  explicit TemporaryNames(unsigned processId);

  // The candidate for the target's path (its last component counts against
  // nameLimit, in bytes); empty when even the seven bytes do not fit.
  std::string next(const std::string& targetPath, std::size_t nameLimit);

 private:
  std::minstd_rand random_;
};

}  // namespace qv
