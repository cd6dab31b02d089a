/*
 * Creates folders and files whose permissions shut out other users, and narrows those of existing
 * ones. Both entry points open the path and let close_to_others check owner and mode on the
 * descriptor, so the check and the change concern the same object even if the name is replaced
 * meanwhile.
 */
#include "lib/base/private_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vv {
namespace {

namespace fs = std::filesystem;

constexpr mode_t kPrivateFolderMode = 0700;
constexpr mode_t kOthersBits = 077;

// Reads errno, so it has to be called straight after the failed call, before anything else can
// change it.
std::unexpected<std::string> failure(const fs::path& path, const char* doing) {
  return std::unexpected(std::string(doing) + " " + path.string() + ": " + std::strerror(errno));
}

// An opened folder or file must be this user's; one open to others is given `mode`. Whether it
// was open.
std::expected<bool, std::string> close_to_others(int fd, const fs::path& path, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return failure(path, "cannot read");
  if (info.st_uid != ::geteuid()) return std::unexpected(path.string() + " belongs to another user");
  // A mode of 0755 leaves 055 here and is replaced; 0700 leaves 0 and is not touched.
  if ((info.st_mode & kOthersBits) == 0) return false;
  if (::fchmod(fd, mode) != 0) return failure(path, "cannot close to other users");
  return true;
}

// Removes the group and other permissions of everything under `folder`; links are left alone.
void close_contents(const fs::path& folder) {
  std::error_code error;
  fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied, error);
  for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
    std::error_code ignored;
    // Changing permissions through a link would alter its target, which may lie outside the
    // folder.
    if (it->is_symlink(ignored)) continue;
    fs::permissions(it->path(), fs::perms::group_all | fs::perms::others_all,
                    fs::perm_options::remove, ignored);
  }
}

}  // namespace

std::expected<void, std::string> make_private_folder(const fs::path& folder) {
  std::error_code error;
  // Only the parents are made here, with the usual permissions; the last folder is left to mkdir
  // so that it is private from the start.
  fs::create_directories(folder.parent_path(), error);
  if (error) return std::unexpected("cannot create " + folder.parent_path().string() + ": " + error.message());
  // An existing path is accepted at this point; the open below, with O_DIRECTORY, tells whether it
  // is a folder.
  if (::mkdir(folder.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST)
    return failure(folder, "cannot create");
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOTDIR) return std::unexpected(folder.string() + " is not a folder");
    return failure(folder, "cannot open");
  }
  auto closed = close_to_others(fd, folder, kPrivateFolderMode);
  ::close(fd);
  if (!closed) return std::unexpected(closed.error());
  if (*closed) close_contents(folder);  // made open by an earlier version
  return {};
}

std::expected<void, std::string> make_private_file(const fs::path& file) {
  // The mode applies only to a newly created file, hence the check that follows; without O_TRUNC,
  // existing content stays.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, kPrivateFileMode);
  if (fd < 0) return failure(file, "cannot open");
  auto closed = close_to_others(fd, file, kPrivateFileMode);
  ::close(fd);
  if (!closed) return std::unexpected(closed.error());
  return {};
}

}  // namespace vv
