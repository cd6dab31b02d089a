/*
 * Derives the data and log folders from the environment at each call, without creating them.
 */
#include "lib/identity.hpp"

#include <cstdlib>

namespace vv {

std::filesystem::path app_data_dir() {
  const char* data_home = std::getenv("XDG_DATA_HOME");
  // A relative or empty value is passed over in favour of HOME.
  if (data_home && *data_home == '/') return std::filesystem::path(data_home) / kIdentifier;
  const char* home = std::getenv("HOME");
  return std::filesystem::path(home && *home ? home : "/tmp") / ".local" / "share" / kIdentifier;
}

std::filesystem::path app_log_dir() { return app_data_dir() / "logs"; }

}  // namespace vv
