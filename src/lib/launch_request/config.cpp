/*
 * Reads a `Config` through the generic value reader.
 */
#include "lib/launch_request/config.hpp"

namespace vv {

std::expected<Config, std::string> read_config(const Json& value) {
  return read_value<Config>(value);
}

}  // namespace vv
