#include "lib/plugins/discord/presence.hpp"

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>

#include "lib/plugins/discord/discord_ipc.hpp"

namespace vv::discord {
namespace {

constexpr std::chrono::milliseconds kPollInterval{100};
constexpr std::chrono::milliseconds kReadyWait{5000};

bool valid_client_id(const std::string& id) {
  if (id.empty() || id.size() > 32) return false;
  for (const char c : id)
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

}  // namespace

Presence::Presence(std::chrono::milliseconds reconnect_delay) : reconnect_delay_(reconnect_delay) {}

Presence::~Presence() { stop(); }

std::expected<void, std::string> Presence::start(const std::string& client_id) {
  if (!valid_client_id(client_id)) return std::unexpected("invalid Discord application id: " + client_id);
  stop();
  std::lock_guard lock(mutex_);
  running_ = true;
  stopping_ = false;
  activity_.reset();
  activity_sent_ = true;
  thread_ = std::thread([this, client_id] { run(client_id); });
  return {};
}

void Presence::stop() {
  std::thread thread;
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return;
    stopping_ = true;
    running_ = false;
    thread = std::move(thread_);
  }
  {
    // Ends a wait for the client's answer at once.
    std::lock_guard lock(fd_mutex_);
    if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
  }
  wake_.notify_all();
  if (thread.get_id() != std::this_thread::get_id()) thread.join();
  else thread.detach();
}

bool Presence::running() const {
  std::lock_guard lock(mutex_);
  return running_;
}

std::expected<void, std::string> Presence::set_activity(Json activity) {
  {
    std::lock_guard lock(mutex_);
    if (!running_) return std::unexpected(std::string("Discord presence is not running"));
    activity_ = std::move(activity);
    activity_sent_ = false;
  }
  wake_.notify_all();
  return {};
}

std::expected<void, std::string> Presence::clear_activity() { return set_activity(Json()); }

bool Presence::connect_and_handshake(const std::string& client_id) {
  const int fd = connect_to_client();
  if (fd < 0) return false;
  {
    std::lock_guard lock(fd_mutex_);
    fd_ = fd;
  }
  if (!send_frame(fd_, Opcode::Handshake, Json{{"v", 1}, {"client_id", client_id}}.dump())) {
    disconnect();
    return false;
  }
  bool closed = false;
  const auto ready = read_frame(fd_, kReadyWait, closed);
  if (!ready || ready->opcode != Opcode::Frame) {
    disconnect();
    return false;
  }
  return true;
}

void Presence::disconnect() {
  std::lock_guard lock(fd_mutex_);
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

void Presence::run(std::string client_id) {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    if (fd_ < 0) {
      lock.unlock();
      const bool connected = connect_and_handshake(client_id);
      lock.lock();
      if (!connected) {
        wake_.wait_for(lock, reconnect_delay_, [this] { return stopping_; });
        continue;
      }
      activity_sent_ = !activity_.has_value();  // a new connection shows the last activity again
    }
    if (!activity_sent_) {
      Json args{{"pid", static_cast<long long>(::getpid())}};
      if (activity_ && !activity_->is_null()) args["activity"] = *activity_;
      const std::string payload =
          Json{{"cmd", "SET_ACTIVITY"}, {"args", args}, {"nonce", std::to_string(++nonce_)}}.dump();
      activity_sent_ = true;
      lock.unlock();
      const bool sent = send_frame(fd_, Opcode::Frame, payload);
      lock.lock();
      if (!sent) {
        activity_sent_ = false;
        disconnect();
        continue;
      }
    }
    // Answers, pings and the end of the connection.
    lock.unlock();
    bool closed = false;
    const auto frame = read_frame(fd_, kPollInterval, closed);
    if (frame && frame->opcode == Opcode::Ping) {
      if (!send_frame(fd_, Opcode::Pong, frame->payload)) closed = true;
    }
    if ((frame && frame->opcode == Opcode::Close) || closed) disconnect();
    lock.lock();
  }
  disconnect();
}

}  // namespace vv::discord
