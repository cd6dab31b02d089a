/*
 * Keeps a mutex-guarded set of resolved paths; a lookup resolves its argument the same way, so two
 * spellings of one file match.
 */
#include "lib/plugins/dialog/picked_files.hpp"

namespace vv {
namespace {

std::filesystem::path resolved(const std::filesystem::path& path) {
  std::error_code error;
  auto canonical = std::filesystem::weakly_canonical(path, error);
  return error ? std::filesystem::path() : canonical;
}

}  // namespace

void PickedFiles::admit(const std::filesystem::path& path) {
  auto canonical = resolved(path);
  if (canonical.empty()) return;
  std::lock_guard lock(mutex_);
  paths_.insert(std::move(canonical));
}

std::optional<std::filesystem::path> PickedFiles::admitted(const std::filesystem::path& path) const {
  // A relative path would be resolved against the process's working directory, so it is refused
  // first.
  if (!path.is_absolute()) return std::nullopt;
  auto canonical = resolved(path);
  if (canonical.empty()) return std::nullopt;
  std::lock_guard lock(mutex_);
  if (!paths_.contains(canonical)) return std::nullopt;
  return canonical;
}

}  // namespace vv
