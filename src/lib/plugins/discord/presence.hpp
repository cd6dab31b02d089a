#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "lib/json.hpp"

namespace vv::discord {

// The Rich Presence connection on a thread of its own. While it runs it connects to the local
// Discord client (trying again every `reconnect_delay` while there is none), shakes hands with
// the application id and sends the last activity, again after each reconnection.
class Presence {
 public:
  explicit Presence(std::chrono::milliseconds reconnect_delay = std::chrono::seconds(5));
  ~Presence();
  Presence(const Presence&) = delete;
  Presence& operator=(const Presence&) = delete;

  // Starts the thread for `client_id` (a decimal application id), stopping a running one first.
  std::expected<void, std::string> start(const std::string& client_id);
  // Stops the thread and closes the connection (Discord then shows no activity).
  void stop();
  bool running() const;
  // The activity to show (ordered as sent); refused when the thread does not run.
  std::expected<void, std::string> set_activity(Json activity);
  std::expected<void, std::string> clear_activity();

 private:
  void run(std::string client_id);
  bool connect_and_handshake(const std::string& client_id);
  void disconnect();

  const std::chrono::milliseconds reconnect_delay_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::thread thread_;
  bool running_ = false;
  bool stopping_ = false;
  std::optional<Json> activity_;  // set: an activity (null: cleared) to show
  bool activity_sent_ = true;
  std::mutex fd_mutex_;  // guards fd_ against stop() while the thread opens or closes it
  int fd_ = -1;          // read and written by the thread
  std::uint64_t nonce_ = 0;
};

}  // namespace vv::discord
