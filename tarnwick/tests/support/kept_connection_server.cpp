/*
 * Accepts loopback connections on one thread and gives each its own thread, which cuts the byte
 * stream into request heads and sends what the callback returns for each. The mutex guards the
 * recorded heads and the connection list, while the callback runs outside it and may therefore run
 * on several threads at once. Sockets stay open until destruction, which stops the acceptor before
 * the connection threads.
 */
#include "support/kept_connection_server.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/loopback_listener.hpp"

namespace tarnwick::testing {

namespace {

void send_all(int connection, std::string_view bytes) {
  while (!bytes.empty()) {
    // A send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a closed peer
    // into an error return instead of a SIGPIPE that would end the test process.
    const ssize_t sent = ::send(connection, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
}

}  // namespace

KeptConnectionServer::KeptConnectionServer(std::function<Exchange(std::string_view, int)> answer)
    : answer_(std::move(answer)) {
  listener_ = listen_on_loopback(port_);
  acceptor_ = std::jthread([this] {
    for (;;) {
      const int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) return;
      std::lock_guard lock(mutex_);
      connections_.push_back(connection);
      threads_.emplace_back([this, connection] { serve(connection); });
    }
  });
}

KeptConnectionServer::~KeptConnectionServer() {
  stopping_ = true;
  ::shutdown(listener_, SHUT_RDWR);
  // Once the acceptor has ended, no connection or thread can be added, so the lists below are
  // final.
  acceptor_.join();
  {
    std::lock_guard lock(mutex_);
    for (const int connection : connections_) ::shutdown(connection, SHUT_RDWR);
  }
  // Done without the mutex, because a serving thread may still need it to finish. The descriptors
  // are closed only after this, so no thread can use a reused number.
  threads_.clear();  // joins
  for (const int connection : connections_) ::close(connection);
  ::close(listener_);
}

std::string KeptConnectionServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

std::vector<std::string> KeptConnectionServer::heads() const {
  std::lock_guard lock(mutex_);
  return heads_;
}

void KeptConnectionServer::serve(int connection) {
  std::string received;
  char buffer[4096];
  for (;;) {
    const auto end = received.find("\r\n\r\n");
    if (end == std::string::npos) {
      const ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
      if (got <= 0) return;
      received.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    const std::string head = received.substr(0, end + 4);
    // Bytes after the head stay for the next turn: "A\r\n\r\nB" gives a head of 5 bytes and leaves
    // "B".
    received.erase(0, end + 4);
    int index = 0;
    {
      std::lock_guard lock(mutex_);
      index = static_cast<int>(heads_.size());
      heads_.push_back(head);
    }
    const Exchange exchange = answer_(head, index);
    send_all(connection, exchange.answer);
    if (!exchange.stray.empty()) {
      // Apart from the answer, so that the client has taken the answer as whole first.
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (stopping_) return;
      send_all(connection, exchange.stray);
      ++strays_sent_;
    }
  }
}

}  // namespace tarnwick::testing
