/*
 * Opens each folder in turn, asks which device it lies on and has the kernel write out that file
 * system, unless an earlier folder shared it. The first failure ends the walk, so the folders
 * after it are not flushed.
 */
#include "util/file_system_flush.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "util/unique_fd.hpp"

namespace tarnwick {

Result<> flush_file_systems(const std::vector<std::filesystem::path>& folders) {
  std::vector<dev_t> flushed;
  for (const auto& folder : folders) {
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd && errno == ENOENT) continue;  // nothing was written there
    struct stat status {};
    if (!fd || ::fstat(fd.get(), &status) != 0) {
      return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), folder));
    }
    // Two folders on one device need a single `syncfs`.
    if (std::find(flushed.begin(), flushed.end(), status.st_dev) != flushed.end()) continue;
    if (::syncfs(fd.get()) != 0) return fail_with(TarnwickError::io(std::error_code(errno, std::generic_category()), folder));
    flushed.push_back(status.st_dev);
  }
  return {};
}

}  // namespace tarnwick
