#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "lib/json.hpp"

namespace vv::discord {

// The Rich Presence connection on a thread of its own. While it runs it connects to the local
// Discord client (trying again every `reconnect_delay` while there is none), shakes hands with
// the application id and sends the last activity, again after each reconnection.
//
// Calls may come from any thread at the same time: start, stop and the activity changes run one
// at a time, so at most one thread runs, and a stop ends it before it returns.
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
  struct Session;
  void stop_locked();
  void run(Session& session);
  bool connect_and_handshake(Session& session);

  const std::chrono::milliseconds reconnect_delay_;
  mutable std::mutex control_;        // one start, stop or activity change at a time
  std::shared_ptr<Session> session_;  // the running thread's state; under control_
  std::thread thread_;                // under control_
  std::uint64_t nonce_ = 0;           // used by the one running thread
};

}  // namespace vv::discord
