#pragma once

#include <string>
#include <string_view>
#include <thread>

namespace tarnwick::testing {

// A server on 127.0.0.1 that answers every connection with the same bytes, written as given
// (head and body), and then closes it: for answers that the test server cannot give, such as a
// body without a length that ends with the connection.
class RawServer {
 public:
  explicit RawServer(std::string answer);
  ~RawServer();
  RawServer(const RawServer&) = delete;
  RawServer& operator=(const RawServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;

 private:
  void serve();

  std::string answer_;
  int listener_ = -1;
  int port_ = 0;
  std::jthread thread_;
};

}  // namespace tarnwick::testing
