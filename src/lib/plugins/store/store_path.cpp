/*
 * Decides which file a store name may reach. The name is checked as text first, then as a resolved
 * location; weakly_canonical also accepts paths whose last parts do not exist yet, so a new store
 * passes.
 */
#include "lib/plugins/store/store_path.hpp"

#include <algorithm>

namespace vv {

namespace fs = std::filesystem;

bool resolves_inside(const fs::path& folder, const fs::path& path) {
  std::error_code error;
  const fs::path root = fs::weakly_canonical(folder, error);
  if (error) return false;
  const fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return false;
  // Compares whole path parts, not characters: for the root /d/s, /d/s/a.json is inside,
  // /d/s2/a.json is not, and /d/s itself is refused because nothing follows the root.
  const auto [in_root, in_path] = std::mismatch(root.begin(), root.end(), resolved.begin(), resolved.end());
  return in_root == root.end() && in_path != resolved.end();
}

std::expected<fs::path, std::string> store_path(const fs::path& folder, const std::string& name) {
  const auto refused = [&] { return std::unexpected("store path not allowed: " + name); };
  const fs::path relative(name);
  if (name.empty() || !relative.is_relative() || name.find('\0') != std::string::npos || !relative.has_filename())
    return refused();
  for (const fs::path& part : relative)
    if (part.empty() || part == "." || part == "..") return refused();
  const fs::path path = folder / relative;
  if (!resolves_inside(folder, path)) return refused();
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(path, error);
  if (error) return refused();
  return resolved;
}

}  // namespace vv
