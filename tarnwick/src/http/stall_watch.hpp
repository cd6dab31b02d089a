#pragma once

#include <chrono>
#include <cstdint>
#include <string>

namespace tarnwick::http {

// How long a request of the launcher's back end (the page's fetches and its own requests) may go
// without any progress before it gives up: long enough for a slow network, short enough that a
// server which takes the connection and never answers does not hold the page.
inline constexpr std::chrono::seconds kRequestStallLimit{30};

// Watches a transfer for progress: it has stalled once neither its received nor its sent byte
// count has moved for the limit.
class StallWatch {
 public:
  using Clock = std::chrono::steady_clock;

  explicit StallWatch(std::chrono::milliseconds limit, Clock::time_point now = Clock::now())
      : limit_(limit), last_progress_(now) {}

  // Notes the counts; true once they have not moved for the limit.
  bool stalled(std::uint64_t received, std::uint64_t sent, Clock::time_point now = Clock::now()) {
    if (received != received_ || sent != sent_) {
      received_ = received;
      sent_ = sent;
      last_progress_ = now;
      return false;
    }
    return now - last_progress_ >= limit_;
  }
  // Progress of another kind (a header line, a body piece).
  void moved(Clock::time_point now = Clock::now()) { last_progress_ = now; }

  // When the transfer counts as stalled unless it moves first.
  Clock::time_point deadline() const { return last_progress_ + limit_; }
  std::chrono::milliseconds limit() const { return limit_; }
  // "no progress for <limit> ms"
  std::string text() const { return "no progress for " + std::to_string(limit_.count()) + " ms"; }

 private:
  std::chrono::milliseconds limit_;
  Clock::time_point last_progress_;
  std::uint64_t received_ = 0;
  std::uint64_t sent_ = 0;
};

}  // namespace tarnwick::http
