/*
 * Speaks the client's framing over a Unix stream socket: an eight-byte head of opcode and length,
 * then the payload. Connecting walks the candidate paths and checks ownership twice, once on the
 * socket file and once on the connected peer. Reading goes through one exact-size reader whose
 * `closed` flag separates a quiet connection, which can be read again, from one that must be
 * dropped. The descriptor belongs to the caller, which closes it.
 */
#include "lib/plugins/discord/discord_ipc.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace vv::discord {
namespace {

constexpr std::uint32_t kMaxPayload = 64 * 1024 * 1024;

// Lowest byte first whatever the machine's byte order: 258 becomes the bytes 2, 1, 0, 0.
void put_u32(std::string& out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// Each byte is widened before its shift, since a plain unsigned char would promote to a signed int
// and a top byte of 128 or more would not fit after the shift by 24.
std::uint32_t get_u32(const unsigned char* bytes) {
  return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
         static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

// lstat does not follow links, so a symbolic link to a socket is refused too.
bool owned_socket(const std::filesystem::path& path) {
  struct stat info {};
  return ::lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == ::getuid();
}

// Asks the kernel which user is at the other end, which the owner of the path alone does not tell.
bool peer_is_us(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) == 0 && credentials.uid == ::getuid();
}

// Reads exactly `size` bytes within `wait` per piece.
// A time-out after part of the bytes leaves the stream unusable, so it counts as closed.
bool read_exact(int fd, unsigned char* out, std::size_t size, std::chrono::milliseconds wait, bool& closed) {
  bool partial = false;
  while (size > 0) {
    pollfd entry{fd, POLLIN, 0};
    const int ready = ::poll(&entry, 1, static_cast<int>(wait.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      // With no byte read yet the stream is still at a frame boundary, so `closed` stays false and
      // the caller may try again.
      closed = partial;
      return false;
    }
    partial = true;
    const ssize_t got = ::recv(fd, out, size, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      closed = true;
      return false;
    }
    out += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::string encode_frame(Opcode opcode, std::string_view payload) {
  std::string frame;
  put_u32(frame, static_cast<std::uint32_t>(opcode));
  put_u32(frame, static_cast<std::uint32_t>(payload.size()));
  frame.append(payload);
  return frame;
}

std::vector<std::filesystem::path> candidate_sockets() {
  std::vector<std::filesystem::path> folders;
  for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"})
    if (const char* value = std::getenv(variable); value && *value == '/') folders.emplace_back(value);
  folders.emplace_back("/tmp");
  std::vector<std::filesystem::path> sockets;
  for (const auto& folder : folders)
    for (int n = 0; n < 10; ++n)
      if (const auto path = folder / ("discord-ipc-" + std::to_string(n)); owned_socket(path)) sockets.push_back(path);
  return sockets;
}

int connect_to_client() {
  for (const auto& path : candidate_sockets()) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const std::string text = path.string();
    // The path needs room for its terminating zero, so one that exactly fills the field is skipped
    // as well.
    if (text.size() >= sizeof address.sun_path) continue;
    std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && peer_is_us(fd)) return fd;
    ::close(fd);
  }
  return -1;
}

bool send_frame(int fd, Opcode opcode, std::string_view payload) {
  const std::string frame = encode_frame(opcode, payload);
  std::string_view rest = frame;
  while (!rest.empty()) {
    // Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and by default end
    // the process. A send may also take only part of the frame, hence the loop.
    const ssize_t sent = ::send(fd, rest.data(), rest.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    rest.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

std::optional<Frame> read_frame(int fd, std::chrono::milliseconds wait, bool& closed) {
  closed = false;
  unsigned char head[8];
  if (!read_exact(fd, head, sizeof head, wait, closed)) return std::nullopt;
  const std::uint32_t length = get_u32(head + 4);
  // The length comes from the peer, so it is bounded before a buffer of that size is allocated.
  if (length > kMaxPayload) {
    closed = true;
    return std::nullopt;
  }
  Frame frame{static_cast<Opcode>(get_u32(head)), std::string(length, '\0')};
  // The rest of a frame that has begun follows at once.
  if (!read_exact(fd, reinterpret_cast<unsigned char*>(frame.payload.data()), length,
                  std::chrono::milliseconds(5000), closed)) {
    // The head is already consumed, so even a time-out before the first payload byte, which
    // read_exact reports as not closed, leaves the stream in mid-frame.
    closed = true;
    return std::nullopt;
  }
  return frame;
}

}  // namespace vv::discord
