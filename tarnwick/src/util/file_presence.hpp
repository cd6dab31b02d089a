#pragma once

#include <filesystem>

namespace tarnwick {

// Whether the file system reports something at `path` (its metadata can be read).
inline bool is_present(const std::filesystem::path& path) {
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  return !error && std::filesystem::exists(status);
}

}  // namespace tarnwick
