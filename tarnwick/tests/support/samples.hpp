#pragma once

#include <filesystem>
#include <string>

namespace tarnwick::testing {

// The folder of real public documents the tests read (tests/data in the repository).
std::filesystem::path samples_dir();
// The whole content of a file, or a failed test assertion when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// A fresh empty folder under the system's temporary folder, removed by the destructor.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace tarnwick::testing
