#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <stop_token>
#include <string_view>
#include <type_traits>

namespace tarnwick {

// The `Fail` text of work that a stop request ended.
inline constexpr std::string_view kStoppedOnRequest = "Stopped on request.";

// Waits for `pause` unless `stop` is requested first; true when the whole pause has passed.
inline bool pause_unless_stopped(std::chrono::milliseconds pause, std::stop_token stop) {
  std::mutex mutex;
  std::condition_variable_any wake;
  std::unique_lock lock(mutex);
  wake.wait_for(lock, stop, pause, [] { return false; });
  return !stop.stop_requested();
}

// Runs `operation` (a fresh attempt on every call, returning a Result) until it succeeds or
// `attempts` attempts have failed, waiting `pause` between two attempts. Returns the first
// success or the last attempt's error; at least one attempt is made. A stop request ends the
// pause and gives the last error at once.
template <class Operation>
std::invoke_result_t<Operation&> with_retry(Operation&& operation, std::uint32_t attempts,
                                            std::chrono::milliseconds pause,
                                            std::stop_token stop = {}) {
  auto result = operation();
  for (std::uint32_t attempt = 1; !result && attempt < attempts; ++attempt) {
    if (!pause_unless_stopped(pause, stop)) break;
    result = operation();
  }
  return result;
}

}  // namespace tarnwick
