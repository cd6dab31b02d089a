/*
 * Keeps a client connection alive on a worker thread and shows the latest activity on it. Callers
 * and worker meet in a Session: callers set the activity or the stop mark under its mutex, and the
 * worker releases that mutex around socket calls so callers are not held up by them. Where both
 * locks are needed, `control_` comes first; the worker does not take it, which is why a stop can
 * join the thread while holding it.
 */
#include "lib/plugins/discord/presence.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <condition_variable>
#include <optional>
#include <system_error>

#include "lib/plugins/discord/discord_ipc.hpp"

namespace vv::discord {
namespace {

// Also about the longest a new activity waits on an idle connection, since a notify does not
// interrupt the socket wait.
constexpr std::chrono::milliseconds kPollInterval{100};
constexpr std::chrono::milliseconds kReadyWait{5000};

// The cast matters: isdigit is undefined for a negative char.
bool valid_client_id(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (const char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

// One presence thread's state. A stop marks it and wakes the thread; the next start makes a new
// one, so a thread that is ending never sees the next thread's values.
struct Presence::Session {
  explicit Session(std::string id) : client_id(std::move(id)) {}

  // Closes the connection; `mutex` is held.
  void disconnect_locked() {
    // Closing under the mutex keeps a concurrent stop from shutting down a descriptor number that
    // has since been reused.
    if (fd >= 0) ::close(fd);
    fd = -1;
  }

  const std::string client_id;
  std::mutex mutex;
  std::condition_variable wake;
  bool stopping = false;
  std::optional<Json> activity;  // set: an activity (null: cleared) to show
  // Starts true because there is nothing to send yet; set_activity turns it false.
  bool activity_sent = true;
  // The connection: set and closed by the thread under `mutex`, shut down there by a stop, so
  // that a wait on it ends at once.
  int fd = -1;
};

Presence::Presence(std::chrono::milliseconds reconnect_delay) : reconnect_delay_(reconnect_delay) {}

Presence::~Presence() { stop(); }

std::expected<void, std::string> Presence::start(const std::string& client_id) {
  // Checked before the stop below, so an invalid id leaves a running session untouched.
  if (!valid_client_id(client_id)) return std::unexpected("invalid Discord application id: " + client_id);
  std::lock_guard control(control_);
  stop_locked();
  auto session = std::make_shared<Session>(client_id);
  try {
    // The thread's own share of the session keeps it valid even if the thread is detached.
    thread_ = std::thread([this, session] { run(*session); });
  } catch (const std::system_error& error) {
    return std::unexpected(std::string("the Discord presence thread could not be started: ") + error.what());
  }
  // Stored only once the thread exists, so after a failed start running() is false.
  session_ = std::move(session);
  return {};
}

void Presence::stop() {
  std::lock_guard control(control_);
  stop_locked();
}

void Presence::stop_locked() {
  if (!session_) return;
  {
    std::lock_guard lock(session_->mutex);
    session_->stopping = true;
    // Shutdown ends the worker's wait but leaves the descriptor open; the worker closes it.
    if (session_->fd >= 0) ::shutdown(session_->fd, SHUT_RDWR);
  }
  session_->wake.notify_all();
  if (thread_.joinable()) {
    // A thread cannot join itself, so a stop made on the worker detaches it instead.
    if (thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else thread_.detach();
  }
  session_.reset();
}

bool Presence::running() const {
  std::lock_guard control(control_);
  return session_ != nullptr;
}

std::expected<void, std::string> Presence::set_activity(Json activity) {
  std::lock_guard control(control_);
  if (!session_) return std::unexpected(std::string("Discord presence is not running"));
  {
    std::lock_guard lock(session_->mutex);
    session_->activity = std::move(activity);
    session_->activity_sent = false;
  }
  session_->wake.notify_all();
  return {};
}

// A null activity is still a set one, so the worker sends the clearing; an unset one sends
// nothing.
std::expected<void, std::string> Presence::clear_activity() { return set_activity(Json()); }

bool Presence::connect_and_handshake(Session& session) {
  const int fd = connect_to_client();
  if (fd < 0) return false;
  {
    std::lock_guard lock(session.mutex);
    // A stop that came while connecting found no descriptor to shut down, so it must be noticed
    // before this one is published.
    if (session.stopping) {
      ::close(fd);
      return false;
    }
    session.fd = fd;
  }
  bool ready = send_frame(fd, Opcode::Handshake, Json{{"v", 1}, {"client_id", session.client_id}}.dump());
  if (ready) {
    bool closed = false;
    const auto frame = read_frame(fd, kReadyWait, closed);
    // The first reply must be an ordinary frame; a time-out or a Close counts as a failed
    // handshake.
    ready = frame && frame->opcode == Opcode::Frame;
  }
  if (!ready) {
    std::lock_guard lock(session.mutex);
    session.disconnect_locked();
  }
  return ready;
}

void Presence::run(Session& session) {
  std::unique_lock lock(session.mutex);
  while (!session.stopping) {
    if (session.fd < 0) {
      lock.unlock();
      const bool connected = connect_and_handshake(session);
      lock.lock();
      if (!connected) {
        // The predicate looks at `stopping` alone, so an activity change does not cut the retry
        // delay short.
        session.wake.wait_for(lock, reconnect_delay_, [&session] { return session.stopping; });
        continue;
      }
      session.activity_sent = !session.activity.has_value();  // a new connection shows the last activity again
    }
    const int fd = session.fd;
    if (!session.activity_sent) {
      Json args{{"pid", static_cast<long long>(::getpid())}};
      if (session.activity && !session.activity->is_null()) args["activity"] = *session.activity;
      const std::string payload =
          Json{{"cmd", "SET_ACTIVITY"}, {"args", args}, {"nonce", std::to_string(++nonce_)}}.dump();
      // Marked before the lock is released: if set_activity runs during the send, its false
      // survives and the newer activity goes out on the next round.
      session.activity_sent = true;
      lock.unlock();
      const bool sent = send_frame(fd, Opcode::Frame, payload);
      lock.lock();
      if (!sent) {
        session.activity_sent = false;
        session.disconnect_locked();
        continue;
      }
    }
    // Answers, pings and the end of the connection.
    lock.unlock();
    bool closed = false;
    // A time-out gives no frame with `closed` false, so the loop simply comes round to look for a
    // stop or a new activity.
    const auto frame = read_frame(fd, kPollInterval, closed);
    if (frame && frame->opcode == Opcode::Ping) {
      if (!send_frame(fd, Opcode::Pong, frame->payload)) closed = true;
    }
    lock.lock();
    if ((frame && frame->opcode == Opcode::Close) || closed) session.disconnect_locked();
  }
  session.disconnect_locked();
}

}  // namespace vv::discord
