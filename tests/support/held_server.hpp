#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace vv::test {

// A server on 127.0.0.1 that takes every connection and never answers: its requests wait on the
// network until `release` closes every connection at once (their clients then see the
// connection end without an answer).
class HeldServer {
 public:
  // `port` 0 lets the system pick one.
  explicit HeldServer(int port = 0) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int reuse = 1;
    if (listener_ >= 0) setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof reuse);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    socklen_t size = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
        listen(listener_, 1024) != 0 || getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &size) != 0 ||
        pipe2(wake_, O_CLOEXEC) != 0)
      throw std::runtime_error("the held server cannot listen");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { accept_all(); });
  }
  ~HeldServer() {
    (void)!write(wake_[1], "x", 1);
    thread_.join();
    release();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
  }
  HeldServer(const HeldServer&) = delete;
  HeldServer& operator=(const HeldServer&) = delete;

  // "http://127.0.0.1:<port>" followed by `path`.
  std::string url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
  }

  // The connections taken and not yet released.
  std::size_t held() const {
    std::lock_guard lock(mutex_);
    return held_.size();
  }

  // Ends every connection held, all at once.
  void release() {
    std::vector<int> held;
    {
      std::lock_guard lock(mutex_);
      held.swap(held_);
    }
    for (const int connection : held) shutdown(connection, SHUT_RDWR);
    for (const int connection : held) close(connection);
  }

 private:
  void accept_all() {
    for (;;) {
      pollfd waits[] = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      if (poll(waits, 2, -1) < 0) continue;
      if (waits[1].revents != 0) return;
      const int connection = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) continue;
      std::lock_guard lock(mutex_);
      held_.push_back(connection);
    }
  }

  int listener_ = -1;
  int wake_[2] = {-1, -1};
  int port_ = 0;
  mutable std::mutex mutex_;
  std::vector<int> held_;
  std::thread thread_;
};

}  // namespace vv::test
