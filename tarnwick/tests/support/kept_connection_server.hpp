#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarnwick::testing {

// What the server sends for one request: `answer` at once, then `stray` (bytes that belong to
// no request) a moment later, on the same connection, which stays open.
struct Exchange {
  std::string answer;
  std::string stray = {};
};

// A server on 127.0.0.1 that keeps its connections open and answers each request head on them,
// byte for byte, with what `answer` gives for it (its head as received, the number of
// requests before it on the server). A request's body is not read: it is taken as the next
// request, as a server does when the framing says so.
class KeptConnectionServer {
 public:
  explicit KeptConnectionServer(std::function<Exchange(std::string_view head, int index)> answer);
  ~KeptConnectionServer();
  KeptConnectionServer(const KeptConnectionServer&) = delete;
  KeptConnectionServer& operator=(const KeptConnectionServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const;
  // The request heads received, in order.
  std::vector<std::string> heads() const;
  // How many connections have been made to it.
  int connections() const {
    std::lock_guard lock(mutex_);
    return static_cast<int>(connections_.size());
  }
  // How many stray sends have been made.
  int strays_sent() const { return strays_sent_; }

 private:
  void serve(int connection);

  std::function<Exchange(std::string_view, int)> answer_;
  int listener_ = -1;
  int port_ = 0;
  std::atomic<bool> stopping_{false};
  std::atomic<int> strays_sent_{0};
  mutable std::mutex mutex_;
  std::vector<std::string> heads_;
  std::vector<int> connections_;
  std::vector<std::jthread> threads_;
  std::jthread acceptor_;
};

}  // namespace tarnwick::testing
