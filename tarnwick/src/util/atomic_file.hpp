#pragma once

#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <string_view>

#include "error.hpp"

namespace tarnwick {

// A temporary file in the folder of `target` that takes the content of `target` and replaces it
// in one rename once complete. Until `commit` succeeds the target is untouched; a file that is
// destroyed or discarded before that removes its temporary file, so an interrupted or failed
// write never leaves a partial target behind.
class TempSiblingFile {
 public:
  enum class Sync {
    Data,     // the content reaches the disk before the rename
    Started,  // the content starts on its way to the disk; a later flush waits for it
    None,     // the content is left to the system's cache
  };

  // Creates the temporary file, with `mode` (less the umask) for the target to keep; the target's
  // folder must exist. `IO` on failure.
  static Result<TempSiblingFile> create(std::filesystem::path target, mode_t mode = 0666);

  TempSiblingFile(TempSiblingFile&& other) noexcept;
  TempSiblingFile& operator=(TempSiblingFile&& other) noexcept;
  TempSiblingFile(const TempSiblingFile&) = delete;
  TempSiblingFile& operator=(const TempSiblingFile&) = delete;
  ~TempSiblingFile();

  // Appends every byte or fails with `IO`.
  Result<> write(std::string_view bytes);
  Result<> write(const void* data, std::size_t size) {
    return write(std::string_view(static_cast<const char*>(data), size));
  }
  // Closes the file and renames it onto the target, replacing an existing file. `IO` on failure,
  // after which the temporary file is gone and the target unchanged.
  Result<> commit(Sync sync = Sync::Data);
  // Removes the temporary file; the target stays as it was.
  void discard();

  const std::filesystem::path& target() const { return target_; }
  const std::filesystem::path& temp_path() const { return temp_path_; }
  std::uint64_t bytes_written() const { return bytes_written_; }

 private:
  TempSiblingFile(std::filesystem::path target, std::filesystem::path temp_path, int fd)
      : target_(std::move(target)), temp_path_(std::move(temp_path)), fd_(fd) {}

  std::filesystem::path target_;
  std::filesystem::path temp_path_;
  int fd_ = -1;
  std::uint64_t bytes_written_ = 0;
};

// Replaces `target` with `bytes` through a `TempSiblingFile` of `mode`; the folder must exist.
// The temporary siblings that runs ended before finishing are removed from the folder first.
Result<> write_file_atomically(const std::filesystem::path& target, std::string_view bytes,
                               TempSiblingFile::Sync sync = TempSiblingFile::Sync::Data,
                               mode_t mode = 0666);

// Creates `folder` with every missing ancestor; `IO` on failure (also when a file is in the way).
Result<> create_folders(const std::filesystem::path& folder);

}  // namespace tarnwick
