/*
 * Mounts size-limited tmpfs file systems to make an operation run out of space at many different
 * points, then sorts the resulting errors by the folder they name. A disk is replaced before each
 * attempt, so no attempt sees files of the one before.
 */
#include "support/small_disk.hpp"

#include <sched.h>
#include <sys/mount.h>

namespace tarnwick::testing {

SmallDisk::~SmallDisk() { unmount(); }

bool SmallDisk::mount(std::size_t kib) {
  if (!private_) {
    // Mounts are made private throughout the new namespace, since shared propagation would carry
    // the tmpfs back to the host. This is done once per object.
    if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    private_ = true;
  }
  unmount();
  std::filesystem::create_directories(folder_);
  const std::string options = "size=" + std::to_string(kib) + "k";
  mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  return mounted_;
}

bool SmallDisk::make_read_only() {
  return mounted_ && ::mount(nullptr, folder_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void SmallDisk::unmount() {
  // Detaching works even while files on the disk are still open.
  if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  mounted_ = false;
}

std::optional<std::vector<TarnwickError>> failures_on_small_disks(const std::filesystem::path& folder,
                                                                 std::size_t max_kib,
                                                                 const std::function<Result<>()>& operation) {
  SmallDisk disk(folder);
  std::vector<TarnwickError> failures;
  // With a max_kib of 10, only 4 and 8 are tried. Reaching the limit without a success returns the
  // failures just as a success does.
  for (std::size_t kib = 4; kib <= max_kib; kib += 4) {
    if (!disk.mount(kib)) return std::nullopt;
    auto result = operation();
    if (result) break;
    failures.push_back(std::move(result.error()));
  }
  return failures;
}

NamedPaths paths_named(const std::vector<TarnwickError>& failures, const std::filesystem::path& folder,
                       std::errc code) {
  NamedPaths named;
  for (const auto& failure : failures) {
    const IoError* io = failure.io_error();
    const std::filesystem::path relative = io ? io->path.lexically_relative(folder) : std::filesystem::path();
    // For the folder /d, /d/libraries/a.jar counts as "libraries", while /x becomes "../x" and
    // goes to the others.
    if (io && io->code == code && !relative.empty() && *relative.begin() != "..") {
      named.folders.insert(relative.begin()->string());
    } else {
      named.others.push_back(failure.debug());
    }
  }
  return named;
}

}  // namespace tarnwick::testing
