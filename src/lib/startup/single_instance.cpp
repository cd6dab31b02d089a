/*
 * Lets the first start of a user keep running and makes later ones hand over to it. The flock on
 * the lock file decides which start is first; the socket beside it only carries the message. The
 * first start binds the socket and serves it on one thread, while a later one connects, sends its
 * folder and arguments, closes its sending side and waits for a short answer. The lock must be
 * held before the socket file is touched, since whoever holds it may delete what an earlier run
 * left.
 */
#include "lib/startup/single_instance.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "lib/base/identity.hpp"
#include "lib/base/log.hpp"
#include "util/unique_fd.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using tarnwick::UniqueFd;
using namespace std::chrono_literals;

// 1 << 20 is 1048576 bytes.
constexpr std::size_t kMaxMessage = 1 << 20;          // arguments and folder of a later start
constexpr auto kConnectPatience = 3s;                 // the first instance may still be starting
// Bounds each single wait for the socket, not the whole transfer.
constexpr auto kIoLimit = std::chrono::milliseconds(10'000);

std::string system_text(int number) { return std::strerror(number); }

// The folder ready for the lock and the socket: a folder (not a link) of this user, mode 0700.
bool prepare_folder(const fs::path& folder, std::string& problem) {
  // An existing entry is accepted here and judged by the checks below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    problem = folder.string() + ": " + system_text(errno);
    return false;
  }
  struct stat info {};
  // lstat reports on a link itself, so a link to a folder fails the S_ISDIR test.
  if (::lstat(folder.c_str(), &info) != 0) {
    problem = folder.string() + ": " + system_text(errno);
    return false;
  }
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    problem = folder.string() + " is not a folder of this user";
    return false;
  }
  // The mask takes in the setuid, setgid and sticky bits too: 0755 and 01700 both lead to the
  // chmod.
  if ((info.st_mode & 07777) != 0700 && ::chmod(folder.c_str(), 0700) != 0) {
    problem = folder.string() + ": " + system_text(errno);
    return false;
  }
  return true;
}

bool socket_address(const fs::path& path, sockaddr_un& address) {
  address = {};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The terminating NUL must fit as well: with the 108 bytes of sun_path on Linux, 107 characters
  // pass and 108 are refused.
  if (text.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return true;
}

// Waits until `fd` is ready for `events`, at most `limit`.
bool ready(int fd, short events, std::chrono::milliseconds limit) {
  pollfd entry{fd, events, 0};
  int result;
  // A signal restarts the wait with the full limit. A hang-up or socket error also counts as
  // ready, and the following send or recv then reports it.
  while ((result = ::poll(&entry, 1, static_cast<int>(limit.count()))) < 0 && errno == EINTR) {
  }
  return result > 0;
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    if (!ready(fd, POLLOUT, kIoLimit)) return false;
    // MSG_NOSIGNAL turns a peer that has gone into an EPIPE error; otherwise SIGPIPE would end the
    // process. A send may take only part of the bytes, hence the loop.
    const ssize_t written = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

// Everything up to the peer's end of sending; nullopt after a failure or past `limit` bytes.
std::optional<std::string> read_to_end(int fd, std::size_t limit) {
  std::string bytes;
  char buffer[4096];
  for (;;) {
    if (!ready(fd, POLLIN, kIoLimit)) return std::nullopt;
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) return bytes;
    bytes.append(buffer, static_cast<std::size_t>(got));
    // Checked after the append, so exactly `limit` bytes are still accepted.
    if (bytes.size() > limit) return std::nullopt;
  }
}

// The hand-over: the working folder, then each argument, each followed by a NUL byte.
std::string encode_hand_over(const std::vector<std::string>& arguments, const std::string& working_dir) {
  // Folder "/home" with the arguments "-a" and "" gives "/home", NUL, "-a", NUL, NUL: the empty
  // argument keeps its place.
  std::string message = working_dir + '\0';
  for (const auto& argument : arguments) message += argument + '\0';
  return message;
}

bool decode_hand_over(const std::string& message, std::vector<std::string>& arguments, std::string& working_dir) {
  // The closing NUL guarantees that each find below succeeds, so `end` is never npos.
  if (message.empty() || message.back() != '\0') return false;
  std::size_t start = 0;
  bool first = true;
  while (start < message.size()) {
    const std::size_t end = message.find('\0', start);
    std::string field = message.substr(start, end - start);
    if (first) working_dir = std::move(field);
    else arguments.push_back(std::move(field));
    first = false;
    start = end + 1;
  }
  return true;
}

// Sends the hand-over to the running instance and waits for its answer.
void hand_over(const fs::path& socket_path, const std::vector<std::string>& arguments,
               const std::string& working_dir) {
  sockaddr_un address;
  if (!socket_address(socket_path, address)) return;
  // With 50 ms between attempts, 3 s allows roughly 60 of them. Each attempt uses a new socket.
  const auto give_up = std::chrono::steady_clock::now() + kConnectPatience;
  for (;;) {
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!fd) return;
    if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
      // Closing the sending side after this is what ends the server's read_to_end; without it the
      // server would wait out its I/O limit and drop the message.
      if (!write_all(fd.get(), encode_hand_over(arguments, working_dir))) return;
      ::shutdown(fd.get(), SHUT_WR);
      (void)read_to_end(fd.get(), 16);  // the answer comes once the handler has returned
      return;
    }
    // Saved at once, because later calls may change errno.
    const int error = errno;
    // Not listening yet: the running instance is between taking the lock and binding.
    if ((error != ENOENT && error != ECONNREFUSED) || std::chrono::steady_clock::now() > give_up) {
      log::warn(log::kMain, "Could not reach the running launcher: " + system_text(error));
      return;
    }
    std::this_thread::sleep_for(50ms);
  }
}

}  // namespace

struct SingleInstance::State {
  // The flock lasts as long as this descriptor is open, so closing it lets another start become
  // the first.
  UniqueFd lock;
  UniqueFd listener;
  fs::path socket_path;
  SecondInstanceHandler handler;
  std::thread thread;

  // Connections are served one at a time, so handler calls never overlap and a slow handler delays
  // the next later start.
  void serve() {
    for (;;) {
      const int accepted = ::accept4(listener.get(), nullptr, nullptr, SOCK_CLOEXEC);
      if (accepted < 0) {
        if (errno == EINTR || errno == ECONNABORTED) continue;
        return;  // the listener was shut down
      }
      UniqueFd connection(accepted);
      auto message = read_to_end(connection.get(), kMaxMessage);
      std::vector<std::string> arguments;
      std::string working_dir;
      // Dropping the connection without an answer still releases the later start, whose read then
      // ends.
      if (!message || !decode_hand_over(*message, arguments, working_dir)) continue;
      // An exception that left this thread's function would terminate the process.
      try {
        handler(std::move(arguments), std::move(working_dir));
      } catch (...) {
        // the later start ends all the same
      }
      (void)write_all(connection.get(), "1");
    }
  }
};

SingleInstance::SingleInstance(std::unique_ptr<State> state) : state_(std::move(state)) {}

SingleInstance::~SingleInstance() {
  // Without a listener there is neither a thread nor a socket file of ours. Otherwise the shutdown
  // wakes accept4, and the join must finish before the State that the thread uses is destroyed.
  // The lock is still held during the unlink, so the file removed cannot belong to a newer first
  // instance.
  if (state_->listener) {
    ::shutdown(state_->listener.get(), SHUT_RDWR);
    if (state_->thread.joinable()) state_->thread.join();
    ::unlink(state_->socket_path.c_str());
  }
}

std::unique_ptr<SingleInstance> SingleInstance::acquire(const fs::path& folder, std::vector<std::string> arguments,
                                                        std::string working_dir,
                                                        SecondInstanceHandler on_second_instance) {
  auto state = std::make_unique<State>();
  // The instance returned holds a fresh, empty State, so the caller goes on as if it were first,
  // but its handler is never called.
  const auto unguarded = [&](const std::string& problem) {
    log::warn(log::kMain, "Single instance check unavailable: " + problem);
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::make_unique<State>()));
  };

  std::string problem;
  if (!prepare_folder(folder, problem)) return unguarded(problem);
  const fs::path lock_path = folder / "lock";
  // The file's content is not used and the file is never deleted; only the lock on it counts.
  // O_NOFOLLOW makes the open fail when the name is a link.
  state->lock.reset(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!state->lock) return unguarded(lock_path.string() + ": " + system_text(errno));

  state->socket_path = folder / "socket";
  int locked;
  while ((locked = ::flock(state->lock.get(), LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    // EWOULDBLOCK means that another process holds the lock; other errors say nothing about a
    // running instance.
    if (errno != EWOULDBLOCK) return unguarded(lock_path.string() + ": " + system_text(errno));
    hand_over(state->socket_path, arguments, working_dir);
    return nullptr;
  }

  // This process is the first: a socket left by an earlier run goes.
  sockaddr_un address;
  // Returning here destroys the local State and with it releases the lock.
  if (!socket_address(state->socket_path, address)) return unguarded(state->socket_path.string() + ": path too long");
  ::unlink(state->socket_path.c_str());
  state->listener.reset(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!state->listener ||
      ::bind(state->listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(state->listener.get(), 16) != 0) {
    // The lock still keeps later starts out; they give up on the hand-over after a moment.
    log::warn(log::kMain, "Cannot listen for later starts: " + system_text(errno));
    // An empty listener tells the destructor to skip the shutdown, the join and the unlink.
    state->listener.reset();
    return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
  }
  // The handler must be in place before the thread starts, since serve reads it without a lock.
  // The raw pointer stays valid because moving the unique_ptr does not move the State.
  state->handler = std::move(on_second_instance);
  State* serving = state.get();
  state->thread = std::thread([serving] { serving->serve(); });
  return std::unique_ptr<SingleInstance>(new SingleInstance(std::move(state)));
}

fs::path single_instance_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An unset, empty or relative value falls through to /tmp, where the user id in the name keeps
  // users apart.
  if (runtime && *runtime == '/') return fs::path(runtime) / kIdentifier;
  return fs::path("/tmp") / (std::string(kIdentifier) + "-" + std::to_string(::getuid()));
}

bool acquire_single_instance(std::vector<std::string> arguments, SecondInstanceHandler on_second_instance) {
  // Static, so the lock outlives this call. An end through _exit skips the destructor: the kernel
  // then frees the lock, and the next first start removes the leftover socket.
  static std::unique_ptr<SingleInstance> instance;
  std::error_code error;
  // With the error code, a working folder that cannot be read gives an empty path instead of an
  // exception.
  const fs::path working_dir = fs::current_path(error);
  instance = SingleInstance::acquire(single_instance_folder(), std::move(arguments), working_dir.string(),
                                     std::move(on_second_instance));
  return instance != nullptr;
}

void focus_main_window_on_second_instance(App& app, const std::vector<std::string>&, const std::string&) {
  log::info(log::kMain, kAnotherInstanceRecord);
  if (auto window = app.window("main")) window->set_focus();
}

}  // namespace vv
