/*
 * Names, locks and sweeps temporary siblings. A writer locks its new file or folder and then
 * checks that it still exists; a sweep tries the same lock without waiting and removes only what
 * it obtains. This shared flock is what keeps a sweep from deleting work in progress.
 */
#include "util/temp_sibling.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "util/unique_fd.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kMarker = ".tmp-";
constexpr std::size_t kMaxNameStem = 200;  // with the marker and a suffix, within NAME_MAX

bool is_letter_or_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Removes the sibling `name` of the folder open at `folder_fd` when no writer holds it.
void remove_when_unheld(int folder_fd, const fs::path& folder, const char* name) {
  // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps the open from hanging on a FIFO.
  UniqueFd sibling(::openat(folder_fd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!sibling || ::flock(sibling.get(), LOCK_EX | LOCK_NB) != 0) return;
  // Still the sibling that was locked (its writer may have renamed it away meanwhile).
  struct stat held {};
  struct stat named {};
  // Device and inode must both agree, or the name now belongs to something other than what was
  // locked.
  if (::fstat(sibling.get(), &held) != 0 || ::fstatat(folder_fd, name, &named, AT_SYMLINK_NOFOLLOW) != 0 ||
      held.st_dev != named.st_dev || held.st_ino != named.st_ino) {
    return;
  }
  if (S_ISDIR(held.st_mode)) {
    std::error_code ignored;
    fs::remove_all(folder / name, ignored);
  } else {
    ::unlinkat(folder_fd, name, 0);
  }
}

}  // namespace

std::string temp_sibling_name(std::string_view target_name, std::string_view suffix) {
  std::string name = ".";
  // The dot, 200 bytes and the five-byte marker make 206, which leaves 49 for the suffix under a
  // limit of 255.
  name += target_name.substr(0, kMaxNameStem);
  name += kMarker;
  name += suffix;
  return name;
}

bool is_temp_sibling_name(std::string_view name) {
  if (!name.starts_with('.')) return false;
  // The last marker counts, as the target's own name may contain one: ".a.tmp-b.tmp-c1" has the
  // suffix "c1".
  const std::size_t marker = name.rfind(kMarker);
  // At least one character must stand between the dot and the marker: ".a.tmp-x" passes, "..tmp-x"
  // does not.
  if (marker == std::string_view::npos || marker < 2) return false;
  const std::string_view suffix = name.substr(marker + kMarker.size());
  return !suffix.empty() && std::all_of(suffix.begin(), suffix.end(), is_letter_or_digit);
}

Result<bool> hold_temp_sibling(int fd, const fs::path& path) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), path));
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), path));
  // A link count of zero means the name was removed before the lock was obtained.
  return status.st_nlink > 0;
}

void remove_leftover_temp_siblings(const fs::path& folder) {
  DIR* listing = ::opendir(folder.c_str());
  if (!listing) return;
  // Names are collected before any removal, so the folder does not change while it is being
  // listed.
  std::vector<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (is_temp_sibling_name(entry->d_name)) found.emplace_back(entry->d_name);
  }
  for (const std::string& name : found) remove_when_unheld(::dirfd(listing), folder, name.c_str());
  ::closedir(listing);
}

}  // namespace tarnwick
