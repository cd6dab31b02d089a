#pragma once

#include <condition_variable>
#include <functional>
#include <cstddef>
#include <deque>
#include <filesystem>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarnwick {

// Threads that flush the files handed to a `FlushAhead`.
inline constexpr std::size_t kFlushAheadThreads = 3;

// Flushes finished files (`fsync` through a descriptor of their own) on a few threads while the
// work that writes them goes on, so that the flush at its end waits only for the last few. A stop
// request of `stop`, or `stop()`, drops what is still queued at once; the files in hand finish.
// The destructor stops and waits for those.
class FlushAhead {
 public:
  explicit FlushAhead(std::stop_token stop = {});
  ~FlushAhead();
  FlushAhead(const FlushAhead&) = delete;
  FlushAhead& operator=(const FlushAhead&) = delete;

  // Queues `file` unless it was queued before (or the flusher has stopped).
  void add(const std::filesystem::path& file);
  // Waits until the queue is empty and no file is in hand (at once after a stop); the files
  // flushed so far, normalised. A file that could not be flushed is not among them.
  std::set<std::filesystem::path> wait();
  void stop();

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::filesystem::path> queue_;
  std::set<std::filesystem::path> seen_;
  std::set<std::filesystem::path> flushed_;
  std::size_t in_hand_ = 0;
  bool stopped_ = false;
  std::vector<std::jthread> threads_;
  std::stop_callback<std::function<void()>> on_stop_;
};

}  // namespace tarnwick
