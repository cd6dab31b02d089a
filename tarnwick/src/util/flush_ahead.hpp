#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

// While it lives, flushes the file systems of `folders` (`flush_file_systems`) every `interval`
// on a thread of its own, so that the flush that must follow the writes finds little left to
// do. Its failures are left to that flush. The destructor stops the thread and waits for a flush
// under way.
class FlushAhead {
 public:
  FlushAhead(std::vector<std::filesystem::path> folders, std::chrono::milliseconds interval);
  ~FlushAhead();
  FlushAhead(const FlushAhead&) = delete;
  FlushAhead& operator=(const FlushAhead&) = delete;

  // The flushes made so far.
  std::size_t flushes() const;

 private:
  void run(std::stop_token stop);

  const std::vector<std::filesystem::path> folders_;
  const std::chrono::milliseconds interval_;
  mutable std::mutex mutex_;
  std::condition_variable_any wake_;
  std::size_t flushes_ = 0;
  std::jthread thread_;  // last: it starts once the members above are made
};

}  // namespace tarnwick
