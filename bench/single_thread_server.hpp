#pragma once

// A static file server on one thread, as small hosts run one: every connection is served by
// the same event loop, each file read and sent in pieces of 64 KiB through a buffer (no
// sendfile), keep-alive connections, 404 for a missing file, a folder's index.html for its
// address. Besides the connections it reads commands from a descriptor, one per line, and
// answers each with its lines and then "ok": "clear" (forget the requests), "requests" (their
// count, then their paths in arrival order), "cpu" (this process's processor seconds).

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace bench {

class SingleThreadServer {
 public:
  // Serves the files below `folder` on 127.0.0.1:`port`; false when the port cannot be taken.
  bool listen(const std::filesystem::path& folder, int port) {
    folder_ = folder;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    const int on = 1;
    ::setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return listener_ >= 0 && ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
           ::listen(listener_, 512) == 0;
  }

  // Runs until `commands` ends; `answers` gets the replies to the commands.
  void run(int commands, std::FILE* answers) {
    std::string command_buffer;
    for (;;) {
      std::vector<pollfd> polled{{listener_, POLLIN, 0}, {commands, POLLIN, 0}};
      for (const auto& [fd, connection] : connections_) {
        polled.push_back({fd, static_cast<short>(connection.file >= 0 || !connection.out.empty() ? POLLOUT : POLLIN), 0});
      }
      if (::poll(polled.data(), polled.size(), -1) < 0 && errno != EINTR) return;
      if (polled[0].revents & POLLIN) accept_all();
      if (polled[1].revents & (POLLIN | POLLHUP)) {
        char piece[4096];
        const ssize_t count = ::read(commands, piece, sizeof piece);
        if (count <= 0) return;
        command_buffer.append(piece, static_cast<std::size_t>(count));
        for (std::size_t end; (end = command_buffer.find('\n')) != std::string::npos;) {
          answer(command_buffer.substr(0, end), answers);
          command_buffer.erase(0, end + 1);
        }
      }
      for (std::size_t i = 2; i < polled.size(); ++i) {
        if (polled[i].revents) serve(polled[i].fd);
      }
    }
  }

 private:
  struct Connection {
    std::string in;
    std::string out;   // the head, or the piece of the file being sent
    std::size_t sent = 0;
    int file = -1;     // the file whose content follows
  };

  void accept_all() {
    for (;;) {
      const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
      if (fd < 0) return;
      const int on = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
      connections_[fd];
    }
  }

  void close_connection(int fd) {
    Connection& connection = connections_[fd];
    if (connection.file >= 0) ::close(connection.file);
    ::close(fd);
    connections_.erase(fd);
  }

  // Reads what has come, starts the answer of a whole request, and sends what it can.
  void serve(int fd) {
    Connection& connection = connections_[fd];
    if (connection.out.empty() && connection.file < 0) {
      char piece[16384];
      const ssize_t count = ::read(fd, piece, sizeof piece);
      if (count == 0 || (count < 0 && errno != EAGAIN)) return close_connection(fd);
      if (count > 0) connection.in.append(piece, static_cast<std::size_t>(count));
      const std::size_t end = connection.in.find("\r\n\r\n");
      if (end == std::string::npos) return;
      start_answer(connection, connection.in.substr(0, end));
      connection.in.erase(0, end + 4);
    }
    while (!connection.out.empty() || connection.file >= 0) {
      if (connection.sent == connection.out.size()) {
        connection.out.clear();
        connection.sent = 0;
        if (connection.file < 0) break;
        connection.out.resize(kPiece);
        const ssize_t count = ::read(connection.file, connection.out.data(), kPiece);
        if (count <= 0) {
          ::close(connection.file);
          connection.file = -1;
          connection.out.clear();
          break;
        }
        connection.out.resize(static_cast<std::size_t>(count));
      }
      const ssize_t written =
          ::send(fd, connection.out.data() + connection.sent, connection.out.size() - connection.sent, MSG_NOSIGNAL);
      if (written < 0) {
        if (errno == EAGAIN) return;
        return close_connection(fd);
      }
      connection.sent += static_cast<std::size_t>(written);
    }
    // A request that came while the last answer was sent.
    if (const std::size_t end = connection.in.find("\r\n\r\n"); end != std::string::npos) {
      start_answer(connection, connection.in.substr(0, end));
      connection.in.erase(0, end + 4);
      serve(fd);
    }
  }

  void start_answer(Connection& connection, const std::string& head) {
    const std::size_t start = head.find(' ') + 1;
    std::string path = head.substr(start, head.find(' ', start) - start);
    if (const auto query = path.find('?'); query != std::string::npos) path.resize(query);
    requests_.push_back(path);
    // A folder's address answers with its index.html, as nginx does.
    const std::string name = path.ends_with('/') ? path + "index.html" : path;
    const int file = path.find("..") == std::string::npos
                         ? ::open((folder_.string() + name).c_str(), O_RDONLY | O_CLOEXEC)
                         : -1;
    struct stat status {};
    if (file < 0 || ::fstat(file, &status) != 0 || !S_ISREG(status.st_mode)) {
      if (file >= 0) ::close(file);
      connection.out = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
      return;
    }
    connection.out = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(status.st_size) + "\r\nConnection: keep-alive\r\n\r\n";
    connection.file = file;
  }

  void answer(const std::string& command, std::FILE* answers) {
    if (command == "clear") {
      requests_.clear();
    } else if (command == "requests") {
      std::fprintf(answers, "%zu\n", requests_.size());
      for (const auto& path : requests_) std::fprintf(answers, "%s\n", path.c_str());
    } else if (command == "cpu") {
      rusage usage{};
      ::getrusage(RUSAGE_SELF, &usage);
      std::fprintf(answers, "%.6f\n",
                   static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                       static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6);
    }
    std::fprintf(answers, "ok\n");
    std::fflush(answers);
  }

  static constexpr std::size_t kPiece = 64 * 1024;
  std::filesystem::path folder_;
  int listener_ = -1;
  std::map<int, Connection> connections_;
  std::vector<std::string> requests_;
};

}  // namespace bench
