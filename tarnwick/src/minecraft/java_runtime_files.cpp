/*
 * Completes a downloaded runtime tree in passes: folders, then execute bits, then symbolic links,
 * with the last two skipped on Windows. A link is checked against the root before it is made, and
 * the links made are checked again together, because a later link can change where an earlier one
 * leads.
 */
#include "minecraft/java_runtime_files.hpp"

#include <algorithm>
#include <vector>

#include "util/atomic_file.hpp"
#include "util/safe_path.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDirectory = "directory";
constexpr std::string_view kLink = "link";

bool keeps_file_modes(const Platform& platform) { return platform.os_name != Platform::windows().os_name; }

// Whether the normalised `path` is `folder` or lies below it.
bool lies_inside(const fs::path& folder, const fs::path& path) {
  // Compares text only and follows no link. With folder /r, the path /r/a/../../x normalises to
  // /x, whose relative form ../x is outside; /r itself gives "." and is inside. An empty result,
  // as for an empty path against an absolute folder, counts as outside.
  const auto relative = path.lexically_normal().lexically_relative(folder.lexically_normal());
  return !relative.empty() && *relative.begin() != "..";
}

// Tests both Unix and Windows forms on every host, since a POSIX path type takes "C:x" or "\x" for
// a relative name.
bool is_rooted(std::string_view target) {
  return target.starts_with('/') || target.starts_with('\\') ||
         (target.size() >= 2 && target[1] == ':');
}

// The place a link at `link` with `target` leads to once every link on the way is followed.
fs::path resolved_target(const fs::path& link, const fs::path& target) {
  std::error_code error;
  // The target need not exist yet: the existing part is resolved through its links and the rest is
  // appended. A failure becomes an empty path, which the callers treat as outside.
  const fs::path resolved = fs::weakly_canonical(link.parent_path() / target, error);
  return error ? fs::path() : resolved;
}

Result<> make_link(const fs::path& link, const fs::path& target) {
  std::error_code error;
  // Looks at the link itself, so a dangling link still counts as existing.
  const auto status = fs::symlink_status(link, error);
  if (!error && fs::exists(status)) {
    if (fs::is_symlink(status)) {
      if (fs::read_symlink(link, error) == target && !error) return {};
    } else if (fs::is_directory(status)) {
      return fail_with(TarnwickError::io(std::make_error_code(std::errc::file_exists), link));
    }
    // Removes a plain file or a link with another target, since create_symlink does not overwrite;
    // a real folder was refused above.
    fs::remove(link, error);
    if (error) return fail_with(TarnwickError::io(error, link));
  }
  if (auto folders = create_folders(link.parent_path()); !folders) return folders;
  fs::create_symlink(target, link, error);
  if (error) return fail_with(TarnwickError::io(error, link));
  return {};
}

// Removes the links that lead outside `root` once all of them exist (one link can redirect
// another), until every remaining one stays inside.
void remove_escaping_links(const fs::path& root, std::vector<fs::path>& links) {
  // Removing one link can change how others resolve, so passes repeat until one removes nothing.
  // Each repeat follows a pass that shortened the list, so the loop ends.
  for (bool removed = true; removed;) {
    removed = false;
    for (auto it = links.begin(); it != links.end();) {
      std::error_code error;
      const fs::path target = fs::read_symlink(*it, error);
      const fs::path resolved = error ? fs::path() : resolved_target(*it, target);
      if (!resolved.empty() && lies_inside(root, resolved)) {
        ++it;
        continue;
      }
      fs::remove(*it, error);
      it = links.erase(it);
      removed = true;
    }
  }
}

}  // namespace

// Must run after the downloads, as setting the mode of a missing file is an error.
Result<> finish_java_runtime(const std::map<std::string, JavaRuntimeFile>& files,
                             const fs::path& runtime_folder, const Platform& platform) {
  for (const auto& [key, file] : files) {
    if (file.type != kDirectory) continue;
    if (auto created = create_folders(safe_join(runtime_folder, key)); !created) return created;
  }
  if (!keeps_file_modes(platform)) return {};

  for (const auto& [key, file] : files) {
    if (!file.downloads || !file.executable.value_or(false)) continue;
    const fs::path path = safe_join(runtime_folder, key);
    std::error_code error;
    // Adds to the mode already there, so the read and write bits stay.
    fs::permissions(path, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                    fs::perm_options::add, error);
    if (error) return fail_with(TarnwickError::io(error, path));
  }

  std::error_code error;
  // Resolved targets are canonical, so the root must be too; otherwise a runtime folder reached
  // through a link would make its own links look outside.
  const fs::path root = fs::weakly_canonical(fs::absolute(runtime_folder, error), error);
  if (error) return fail_with(TarnwickError::io(error, runtime_folder));
  std::vector<fs::path> links;
  for (const auto& [key, file] : files) {
    if (file.type != kLink || !file.target || file.target->empty()) continue;
    const fs::path link = safe_join(root, key);
    if (link == root) continue;
    const fs::path target(*file.target);
    // For the key lib/a, the target ../b gives root/b and passes, while ../../b leaves the root.
    // The textual test cannot see links on the way, so the resolved place is tested as well.
    const bool allowed = !is_rooted(*file.target) && lies_inside(root, link.parent_path() / target) &&
                         lies_inside(root, resolved_target(link, target));
    if (!allowed) {
      // A link that an earlier document made here goes too.
      if (fs::is_symlink(fs::symlink_status(link, error))) fs::remove(link, error);
      continue;
    }
    if (auto made = make_link(link, target); !made) return made;
    links.push_back(link);
  }
  remove_escaping_links(root, links);
  return {};
}

}  // namespace tarnwick
