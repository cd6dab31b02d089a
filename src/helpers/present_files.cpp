#include "helpers/present_files.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "util/file_sha1.hpp"
#include "util/largest_first.hpp"
#include "util/parallel_pool.hpp"

namespace vv {
namespace {

// Files up to this size are hashed when they are found: one read each, their order does not
// matter.
constexpr std::uintmax_t kHashedWhenFound = 256 * 1024;

}  // namespace

void PresentFiles::Found::keep_digest(std::string_view text) {
  digest_size = std::min(text.size(), digest.size());
  std::copy_n(text.begin(), digest_size, digest.begin());
}

std::size_t PresentFiles::add(const std::string& path) {
  found_.push_back({&path, false, false, 0, {}, 0});
  return found_.size() - 1;
}

void PresentFiles::check_all() {
  auto& pool = tarnwick::ParallelPool::shared();
  // One look at each path: a small file is hashed through the descriptor that found it.
  pool.for_each_index(found_.size(), [&](std::size_t i) {
    Found& file = found_[i];
    struct stat status {};
    const int fd = ::open(file.path->c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0 && ::fstat(fd, &status) == 0) {
      file.present = true;
      if (S_ISREG(status.st_mode) &&
          static_cast<std::uintmax_t>(status.st_size) <= kHashedWhenFound) {
        auto digest = tarnwick::descriptor_sha1_hex(fd);
        if (digest) file.keep_digest(*digest);
        file.hashed = true;
      }
    } else {
      file.present = ::stat(file.path->c_str(), &status) == 0;
    }
    if (fd >= 0) ::close(fd);
    file.size =
        file.present && S_ISREG(status.st_mode) ? static_cast<std::uintmax_t>(status.st_size) : 0;
  });
  std::vector<Found*> left;
  for (Found& file : found_) {
    if (file.present && !file.hashed) left.push_back(&file);
  }
  const auto order =
      tarnwick::indices_largest_first(left, [](const Found* file) { return file->size; });
  pool.for_each_index(order.size(), [&](std::size_t i) {
    Found& file = *left[order[i]];
    auto digest = tarnwick::file_sha1_hex(*file.path);
    if (digest) file.keep_digest(*digest);
  });
}

}  // namespace vv
