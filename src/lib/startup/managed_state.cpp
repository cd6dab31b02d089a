/*
 * Guards one shared pointer with a mutex; readers get their own reference, so replacing the client
 * leaves theirs valid.
 */
#include "lib/startup/managed_state.hpp"

#include <utility>

namespace vv {

std::shared_ptr<tarnwick::http::Client> ManagedState::http_client() const {
  std::lock_guard lock(mutex_);
  return client_;
}

void ManagedState::manage_http_client(std::shared_ptr<tarnwick::http::Client> client) {
  std::lock_guard lock(mutex_);
  client_ = std::move(client);
}

}  // namespace vv
