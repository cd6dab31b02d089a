#include "lib/plugins/store/damaged_store.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

namespace vv {
namespace {

std::string utc_stamp(std::chrono::system_clock::time_point now) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm utc{};
  gmtime_r(&seconds, &utc);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
  return stamp;
}

// Renames `from` to `to` unless `to` exists; false with errno set otherwise.
bool rename_without_replacing(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL) return false;
  // A file system without that kind of rename: a second name, then the first one goes.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  return ::unlink(from.c_str()) == 0;
}

}  // namespace

std::expected<std::filesystem::path, std::string> set_aside_damaged(const std::filesystem::path& path,
                                                                    std::chrono::system_clock::time_point now) {
  const std::string base = path.string() + ".damaged-" + utc_stamp(now);
  for (int attempt = 1;; ++attempt) {
    const std::filesystem::path target = attempt == 1 ? base : base + "-" + std::to_string(attempt);
    if (rename_without_replacing(path, target)) return target;
    if (errno != EEXIST) {
      return std::unexpected("failed to set the damaged store file " + path.string() + " aside: " +
                             std::strerror(errno));
    }
  }
}

}  // namespace vv
