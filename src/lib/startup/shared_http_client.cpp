/*
 * Copies one limit into three separate timeouts, so a whole request may outlast the limit while
 * each wait stays within it.
 */
#include "lib/startup/shared_http_client.hpp"

#include "lib/base/identity.hpp"

namespace vv {

tarnwick::http::ClientOptions shared_client_options(std::chrono::milliseconds stall_limit) {
  tarnwick::http::ClientOptions options;
  options.user_agent = std::string(kUserAgent);
  options.connect_timeout = stall_limit;
  options.head_timeout = stall_limit;
  options.idle_timeout = stall_limit;
  return options;
}

}  // namespace vv
