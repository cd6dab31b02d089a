/*
 * Works out the user's folders from environment variables, with the user database as the fallback
 * for the home. A variable that is unset or not absolute counts as absent, and an empty path is
 * handed up from function to function when no home is found.
 */
#include "lib/base/identity.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace vv {
namespace {

// The home folder of this process's user in the system's user database ("" without one).
std::filesystem::path account_home() {
  std::vector<char> buffer(4096);
  for (;;) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    const int failed = ::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found);
    // ERANGE means the entry did not fit, so the buffer doubles from 4096 bytes up to 1 MiB; if
    // that is still too small, the test below gives an empty path.
    if (failed == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (failed || !found || !found->pw_dir || *found->pw_dir != '/') return {};
    // pw_dir points into buffer, so it has to be copied into the path before the function ends.
    return found->pw_dir;
  }
}

}  // namespace

std::filesystem::path home_dir() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  return account_home();
}

std::filesystem::path app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  if (data_home && *data_home == '/') return std::filesystem::path(data_home) / kIdentifier;
  const std::filesystem::path home = home_dir();
  if (home.empty()) return {};
  return home / ".local" / "share" / kIdentifier;
}

std::filesystem::path app_log_dir() {
  const std::filesystem::path data = app_data_dir();
  return data.empty() ? data : data / "logs";
}

}  // namespace vv
