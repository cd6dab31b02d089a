#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "lib/shell/app.hpp"

namespace vv {

inline constexpr const char* kMainLoopStopped = "The window's event loop has stopped.";
inline constexpr const char* kMainLoopLate = "The window's event loop gave no answer in time.";

// Runs `start` on the main loop and waits, on the calling worker, for the answer that `start`
// (or what it sets going there, a dialog) gives through the function it receives. Fails with
// kMainLoopStopped at once when the loop has stopped (or stops meanwhile; `start` then does not
// run), and with kMainLoopLate after `limit`. An answer that comes later is dropped.
template <class T>
std::expected<T, std::string> call_on_main_loop(App& app, std::function<void(std::function<void(T)>)> start,
                                                std::chrono::milliseconds limit) {
  struct Exchange {
    std::mutex mutex;
    std::condition_variable done;
    std::optional<T> answer;
  };
  if (!app.main_loop_running()) return std::unexpected(kMainLoopStopped);
  auto exchange = std::make_shared<Exchange>();
  app.post_to_main([&app, exchange, start = std::move(start)] {
    if (!app.main_loop_running()) return;
    start([exchange](T answer) {
      {
        std::lock_guard lock(exchange->mutex);
        if (!exchange->answer) exchange->answer = std::move(answer);
      }
      exchange->done.notify_all();
    });
  });
  // Looked at in short steps, so that a loop that stops meanwhile ends the wait soon.
  constexpr std::chrono::milliseconds kStep{100};
  const auto end = std::chrono::steady_clock::now() + limit;
  std::unique_lock lock(exchange->mutex);
  while (!exchange->answer) {
    if (!app.main_loop_running()) return std::unexpected(kMainLoopStopped);
    const auto now = std::chrono::steady_clock::now();
    if (now >= end) return std::unexpected(kMainLoopLate);
    exchange->done.wait_for(lock, std::min<std::chrono::steady_clock::duration>(kStep, end - now));
  }
  return std::move(*exchange->answer);
}

}  // namespace vv
