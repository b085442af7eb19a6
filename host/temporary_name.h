#pragma once

#include <random>
#include <string>

namespace qv {

// Names for a temporary file beside its target: the target's path, a dot
// and six random letters or digits, a fresh one each call. The names are
// only candidates: uniqueness comes from creating the file exclusively, and
// the caller asks again on a clash.
class TemporaryNames {
 public:
  // The process id keeps two runs started in the same clock tick apart.
  explicit TemporaryNames(unsigned processId);

  std::string next(const std::string& targetPath);

 private:
  std::minstd_rand random_;
};

}  // namespace qv
