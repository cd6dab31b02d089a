#pragma once

#include <filesystem>
#include <string_view>

#include "error.hpp"

namespace tarnwick {

// A file written under a temporary name beside its target and renamed onto the target only by
// `commit`, so the target is either untouched or complete. Dropping an uncommitted file removes
// the temporary file.
class StagedFile {
 public:
  // Creates the target's missing parent folders and the empty temporary file. A folder at the
  // target fails at once.
  static Result<StagedFile> create(const std::filesystem::path& target);

  StagedFile(StagedFile&& other) noexcept;
  StagedFile& operator=(StagedFile&&) = delete;
  ~StagedFile();

  // Appends every byte; a write that fails or takes no bytes is `IO`.
  Result<> write(std::string_view bytes);
  // Closes the temporary file and renames it onto the target.
  Result<> commit();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temporary_path() const { return temporary_; }

 private:
  StagedFile(std::filesystem::path target, std::filesystem::path temporary, int fd)
      : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}
  void discard();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
  bool committed_ = false;
};

}  // namespace tarnwick
