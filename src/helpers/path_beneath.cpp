#include "helpers/path_beneath.hpp"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <deque>
#include <string>
#include <utility>
#include <vector>

#if __has_include(<linux/openat2.h>)
#include <linux/openat2.h>
#endif

namespace vv {
namespace {

using tarnwick::UniqueFd;

#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
constexpr bool kSystemBuilt = true;
#else
constexpr bool kSystemBuilt = false;
#endif

// False once the kernel has answered that it lacks openat2.
std::atomic<bool> system_resolution{kSystemBuilt};

// Renames while a resolution climbs with ".." make the kernel give up: asked again this often.
constexpr int kRenameRetries = 8;
constexpr int kMaxLinks = 40;

std::expected<UniqueFd, int> opened(int fd) {
  if (fd < 0) return std::unexpected(errno);
  return UniqueFd(fd);
}

// openat2's answer; ENOSYS when the kernel does not have it.
std::expected<UniqueFd, int> open_by_system(int root, const std::string& relative, int flags) {
#if defined(SYS_openat2) && defined(RESOLVE_BENEATH)
  open_how how{};
  how.flags = static_cast<std::uint64_t>(flags | O_CLOEXEC);
  how.resolve = RESOLVE_BENEATH;
  for (int attempt = 0;; ++attempt) {
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    if (fd >= 0) return UniqueFd(static_cast<int>(fd));
    if (errno != EAGAIN || attempt == kRenameRetries) return std::unexpected(errno);
  }
#else
  (void)root;
  (void)relative;
  (void)flags;
  return std::unexpected(ENOSYS);
#endif
}

void push_components(std::string_view text, std::deque<std::string>& rest, bool in_front) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find('/', start), text.size());
    if (end > start) parts.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  if (in_front) {
    rest.insert(rest.begin(), parts.begin(), parts.end());
  } else {
    rest.insert(rest.end(), parts.begin(), parts.end());
  }
}

// The target of the link open at `link` (O_PATH | O_NOFOLLOW).
std::expected<std::string, int> link_target(int link) {
  std::string target(PATH_MAX, '\0');
  const ssize_t size = ::readlinkat(link, "", target.data(), target.size());
  if (size < 0) return std::unexpected(errno);
  if (static_cast<std::size_t>(size) == target.size()) return std::unexpected(ENAMETOOLONG);
  target.resize(static_cast<std::size_t>(size));
  return target;
}

// The same resolution, one component at a time. `chain` holds the folders entered below
// `root`, the innermost last, so that ".." goes back to the folder the walk came from.
std::expected<UniqueFd, int> open_by_walk(int root, std::string_view relative, int flags) {
  std::vector<UniqueFd> chain;
  const auto top = [&] { return chain.empty() ? root : chain.back().get(); };
  std::deque<std::string> rest;
  push_components(relative, rest, false);
  int links = 0;
  while (!rest.empty()) {
    const std::string name = std::move(rest.front());
    rest.pop_front();
    if (name == ".") continue;
    if (name == "..") {
      if (chain.empty()) return std::unexpected(EXDEV);
      chain.pop_back();
      continue;
    }
    auto entry = opened(::openat(top(), name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
    if (!entry) return entry;
    struct stat status {};
    if (::fstat(entry->get(), &status) != 0) return std::unexpected(errno);
    if (S_ISLNK(status.st_mode)) {
      if (++links > kMaxLinks) return std::unexpected(ELOOP);
      auto target = link_target(entry->get());
      if (!target) return std::unexpected(target.error());
      if (target->starts_with('/')) return std::unexpected(EXDEV);
      push_components(*target, rest, true);
      continue;
    }
    if (S_ISDIR(status.st_mode)) {
      chain.push_back(std::move(*entry));
      continue;
    }
    if (!rest.empty()) return std::unexpected(ENOTDIR);
    // The last component, not a folder: opened again as asked, in the folder it was found in
    // (should a link have taken its place meanwhile, O_NOFOLLOW refuses it).
    if ((flags & O_PATH) != 0) {
      if ((flags & O_DIRECTORY) != 0) return std::unexpected(ENOTDIR);
      return entry;
    }
    return opened(::openat(top(), name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
  }
  // The last component was a folder (or the text named the folder itself).
  return opened(::openat(top(), ".", flags | O_CLOEXEC));
}

FolderReach reach_of(const std::expected<UniqueFd, int>& folder) {
  if (folder) return FolderReach::Inside;
  return folder.error() == EXDEV ? FolderReach::LeadsOut : FolderReach::Unknown;
}

// The text before the last "/" (empty when there is none) and the name after it.
std::pair<std::string_view, std::string_view> parent_and_name(std::string_view relative) {
  while (relative.ends_with('/')) relative.remove_suffix(1);
  const std::size_t slash = relative.rfind('/');
  if (slash == std::string_view::npos) return {{}, relative};
  return {relative.substr(0, slash), relative.substr(slash + 1)};
}

}  // namespace

std::expected<UniqueFd, int> open_beneath(int root, std::string_view relative, int flags,
                                          BeneathResolution resolution) {
  if (resolution == BeneathResolution::Best && system_resolution.load(std::memory_order_relaxed)) {
    auto fd = open_by_system(root, relative.empty() ? std::string(".") : std::string(relative),
                             flags);
    if (fd || fd.error() != ENOSYS) return fd;
    system_resolution.store(false, std::memory_order_relaxed);
  }
  return open_by_walk(root, relative, flags);
}

FolderReach folder_reach(int root, std::string_view relative, BeneathResolution resolution) {
  const auto folder = open_beneath(root, relative, O_PATH | O_DIRECTORY, resolution);
  // Every component before a missing one was found below the folder.
  if (!folder && folder.error() == ENOENT) return FolderReach::Inside;
  return reach_of(folder);
}

FolderReach make_folders_beneath(int root, std::string_view relative,
                                 BeneathResolution resolution) {
  auto folder = open_beneath(root, relative, O_PATH | O_DIRECTORY, resolution);
  if (folder || folder.error() != ENOENT) return reach_of(folder);
  const auto [parent_text, name] = parent_and_name(relative);
  if (name.empty()) return FolderReach::Unknown;
  if (const FolderReach parent_reach = make_folders_beneath(root, parent_text, resolution);
      parent_reach != FolderReach::Inside) {
    return parent_reach;
  }
  const auto parent = open_beneath(root, parent_text, O_PATH | O_DIRECTORY, resolution);
  if (!parent) return reach_of(parent);
  // Made in the parent as found: a link that took the name meanwhile is not followed here, and
  // the folder is resolved once more below.
  if (::mkdirat(parent->get(), std::string(name).c_str(), 0777) != 0 && errno != EEXIST) {
    return FolderReach::Unknown;
  }
  return reach_of(open_beneath(root, relative, O_PATH | O_DIRECTORY, resolution));
}

}  // namespace vv
