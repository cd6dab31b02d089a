#pragma once

#include <memory>
#include <mutex>

namespace tarnwick::http {
class Client;
}

namespace vv {

// The program's managed state: the one HTTP client that the back end shares, which the setup
// step puts here and the `launch` command takes from here. Safe from any thread.
class ManagedState {
 public:
  // The shared client; nullptr until the setup step has made it.
  std::shared_ptr<tarnwick::http::Client> http_client() const;
  void manage_http_client(std::shared_ptr<tarnwick::http::Client> client);

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<tarnwick::http::Client> client_;
};

}  // namespace vv
