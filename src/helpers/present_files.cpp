#include "helpers/present_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <string_view>

#include "helpers/path_beneath.hpp"
#include "util/file_sha1.hpp"
#include "util/largest_first.hpp"
#include "util/parallel_pool.hpp"

namespace vv {
namespace {

using tarnwick::UniqueFd;

// Files up to this size are hashed when they are found: one read each, their order does not
// matter.
constexpr std::uintmax_t kHashedWhenFound = 256 * 1024;

// What one look at a path found: the file opened for reading when it could be, and whether
// something is there all the same (its metadata readable, links followed).
struct Look {
  UniqueFd fd;
  bool present = false;
  struct stat status {};
};

Look look_at_path(const char* path) {
  Look look;
  look.fd = UniqueFd(::open(path, O_RDONLY | O_CLOEXEC));
  look.present = look.fd ? ::fstat(look.fd.get(), &look.status) == 0
                         : ::stat(path, &look.status) == 0;
  return look;
}

// The same look at `relative` below the folder open at `root`: its folders must lie below it;
// a link in the last component is followed wherever it leads, as a link to a file counts as
// that file.
Look look_below(int root, std::string_view relative) {
  Look look;
  if (auto fd = open_beneath(root, relative, O_RDONLY)) {
    look.fd = std::move(*fd);
    look.present = ::fstat(look.fd.get(), &look.status) == 0;
    return look;
  } else if (fd.error() == ENOENT || fd.error() == ENOTDIR) {
    return look;
  }
  const std::size_t slash = relative.rfind('/');
  const std::string_view parent =
      slash == std::string_view::npos ? std::string_view() : relative.substr(0, slash);
  const std::string name(slash == std::string_view::npos ? relative : relative.substr(slash + 1));
  const auto folder = open_beneath(root, parent, O_PATH | O_DIRECTORY);
  if (!folder) return look;
  look.fd = UniqueFd(::openat(folder->get(), name.c_str(), O_RDONLY | O_CLOEXEC));
  look.present = look.fd ? ::fstat(look.fd.get(), &look.status) == 0
                         : ::fstatat(folder->get(), name.c_str(), &look.status, 0) == 0;
  return look;
}

// `path` looked at, below the folder open at `root` unless it is negative.
Look look_at(int root, const std::string& path, std::size_t relative_start) {
  if (root < 0) return look_at_path(path.c_str());
  return look_below(root, std::string_view(path).substr(relative_start));
}

}  // namespace

void PresentFiles::Found::keep_digest(std::string_view text) {
  digest_size = std::min(text.size(), digest.size());
  std::copy_n(text.begin(), digest_size, digest.begin());
}

std::size_t PresentFiles::add(const std::string& path, std::size_t relative_start) {
  found_.push_back({&path, relative_start, false, false, 0, {}, 0});
  return found_.size() - 1;
}

void PresentFiles::check_all() {
  auto& pool = tarnwick::ParallelPool::shared();
  // One look at each path: a small file is hashed through the descriptor that found it.
  pool.for_each_index(found_.size(), [&](std::size_t i) {
    Found& file = found_[i];
    const Look look = look_at(root_, *file.path, file.relative_start);
    file.present = look.present;
    if (look.fd && look.present && S_ISREG(look.status.st_mode) &&
        static_cast<std::uintmax_t>(look.status.st_size) <= kHashedWhenFound) {
      auto digest = tarnwick::descriptor_sha1_hex(look.fd.get());
      if (digest) file.keep_digest(*digest);
      file.hashed = true;
    }
    file.size = file.present && S_ISREG(look.status.st_mode)
                    ? static_cast<std::uintmax_t>(look.status.st_size)
                    : 0;
  });
  std::vector<Found*> left;
  for (Found& file : found_) {
    if (file.present && !file.hashed) left.push_back(&file);
  }
  const auto order =
      tarnwick::indices_largest_first(left, [](const Found* file) { return file->size; });
  pool.for_each_index(order.size(), [&](std::size_t i) {
    Found& file = *left[order[i]];
    const Look look = look_at(root_, *file.path, file.relative_start);
    if (!look.fd) return;
    auto digest = tarnwick::descriptor_sha1_hex(look.fd.get());
    if (digest) file.keep_digest(*digest);
  });
}

}  // namespace vv
