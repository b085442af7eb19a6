#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace qv::fuzz {

// A fresh directory for the files of the programs run in process, in memory
// where the host offers one, so that flushing a file there costs nothing.
// Removed with its contents at exit.
class WorkDir {
 public:
  WorkDir() {
    namespace fs = std::filesystem;
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "qv-fuzz.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
  }

  // Makes the directory the current one for its lifetime: the programs write
  // into the current directory. The engine's own relative paths need the
  // earlier one back before the next input.
  class Inside {
   public:
    explicit Inside(const WorkDir& dir) : previous_(::open(".", O_RDONLY | O_DIRECTORY)) {
      if (previous_ < 0 || ::chdir(dir.path_.c_str()) != 0) std::abort();
    }
    ~Inside() {
      if (::fchdir(previous_) != 0) std::abort();
      ::close(previous_);
    }
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int previous_;
  };
  ~WorkDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  WorkDir(const WorkDir&) = delete;
  WorkDir& operator=(const WorkDir&) = delete;

  // The names in the directory.
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      names.push_back(entry.path().filename().string());
    return names;
  }

  // Empties the directory for the next input.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
  }

 private:
  std::filesystem::path path_;
};

}  // namespace qv::fuzz
