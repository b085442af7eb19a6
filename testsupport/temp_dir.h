#pragma once

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>
#include <vector>

#ifndef _WIN32
#include <stdlib.h>
#endif

// The files in a TempDir are read and written whole.
#include "testsupport/file_contents.h"

namespace qv::testing {

// The names in a directory, sorted: shows a stray temporary file.
inline std::vector<std::string> entriesOf(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A fresh directory, removed with everything in it when the test ends. It
// is made under the system's temporary directory, or under base: the fuzz
// targets keep theirs in memory, where flushing a file costs nothing.
class TempDir {
 public:
  TempDir() : TempDir(std::filesystem::temp_directory_path()) {}
  explicit TempDir(const std::filesystem::path& base) {
#ifdef _WIN32
    // Windows has no mkdtemp; creating a directory fails when the name is
    // taken, so a fresh random name is tried until one is new.
    std::random_device random;
    std::error_code error;
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = base / ("qvtest." + std::to_string(random()));
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate;
    }
    if (path_.empty()) std::abort();
#else
    std::string pattern = (base / "qvtest.XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
#endif
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string file(const std::string& name) const {
    return (path_ / name).string();
  }

  // The names in the directory, or in the folder relative below it, sorted.
  std::vector<std::string> entries(const std::string& relative = "") const {
    return entriesOf(path_ / relative);
  }

  // Empties the directory for the next case.
  void clear() const {
    for (const auto& entry : std::filesystem::directory_iterator(path_))
      std::filesystem::remove_all(entry.path());
  }

 private:
  std::filesystem::path path_;
};

// Where a TempDir costs the least: the host's file system in memory where
// it has one, else the temporary directory.
inline std::filesystem::path inMemoryBase() {
  std::error_code error;
  return std::filesystem::is_directory("/dev/shm", error)
             ? std::filesystem::path("/dev/shm")
             : std::filesystem::temp_directory_path();
}

// Makes a directory the current one for its lifetime and then returns to
// the earlier one: the programs write into the current directory.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& path)
      : saved_(std::filesystem::current_path()) {
    std::filesystem::current_path(path);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(saved_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path saved_;
};

}  // namespace qv::testing
