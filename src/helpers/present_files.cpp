#include "helpers/present_files.hpp"

#include <sys/stat.h>

#include "util/file_sha1.hpp"
#include "util/largest_first.hpp"
#include "util/parallel_pool.hpp"

namespace vv {

bool PresentFiles::add(const std::filesystem::path& path) {
  if (slots_.contains(path.native())) return true;
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) return false;
  const std::uintmax_t size =
      S_ISREG(status.st_mode) ? static_cast<std::uintmax_t>(status.st_size) : 0;
  slots_.emplace(path.native(), found_.size());
  found_.push_back({path, size, {}});
  return true;
}

void PresentFiles::hash_all() {
  const auto order = tarnwick::indices_largest_first(found_, [](const Found& file) { return file.size; });
  tarnwick::ParallelPool::shared().for_each_index(order.size(), [&](std::size_t i) {
    Found& file = found_[order[i]];
    auto digest = tarnwick::file_sha1_hex(file.path);
    file.digest = digest ? std::move(*digest) : std::string();
  });
}

const std::string& PresentFiles::digest(const std::filesystem::path& path) const {
  static const std::string kNone;
  const auto slot = slots_.find(path.native());
  return slot == slots_.end() ? kNone : found_[slot->second].digest;
}

}  // namespace vv
