#include "helpers/present_files.hpp"

#include <sys/stat.h>

#include "util/file_sha1.hpp"
#include "util/largest_first.hpp"
#include "util/parallel_pool.hpp"

namespace vv {

std::size_t PresentFiles::add(const std::string& path) {
  found_.push_back({&path, false, 0, {}});
  return found_.size() - 1;
}

void PresentFiles::check_all() {
  auto& pool = tarnwick::ParallelPool::shared();
  pool.for_each_index(found_.size(), [&](std::size_t i) {
    Found& file = found_[i];
    struct stat status {};
    file.present = ::stat(file.path->c_str(), &status) == 0;
    file.size = file.present && S_ISREG(status.st_mode) ? static_cast<std::uintmax_t>(status.st_size) : 0;
  });
  const auto order = tarnwick::indices_largest_first(found_, [](const Found& file) { return file.size; });
  pool.for_each_index(order.size(), [&](std::size_t i) {
    Found& file = found_[order[i]];
    if (!file.present) return;
    auto digest = tarnwick::file_sha1_hex(*file.path);
    file.digest = digest ? std::move(*digest) : std::string();
  });
}

}  // namespace vv
