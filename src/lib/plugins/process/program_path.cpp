/*
 * Reads the link /proc/self/exe once, on the first call, and gives later callers the same stored
 * result, even if that lookup failed.
 */
#include "lib/plugins/process/program_path.hpp"

#include <system_error>

namespace vv {

const std::optional<std::filesystem::path>& program_path() {
  static const std::optional<std::filesystem::path> path = []() -> std::optional<std::filesystem::path> {
    std::error_code error;
    auto resolved = std::filesystem::read_symlink("/proc/self/exe", error);
    if (error) return std::nullopt;
    return resolved;
  }();
  return path;
}

}  // namespace vv
