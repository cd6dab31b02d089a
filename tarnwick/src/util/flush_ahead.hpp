#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <stop_token>
#include <thread>
#include <vector>

namespace tarnwick {

// Flushes finished files (`fsync` through a descriptor of their own) on a thread of its own while
// the work that writes them goes on, so that the flush at its end waits only for the last few.
// The thread takes all the files queued so far at once and flushes them on all cores, so that
// their flushes share the file system's journal commits. A stop request of `stop`, or `stop()`,
// drops what is still queued at once; the files being flushed finish. The destructor stops and
// waits for those.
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

  // Each file queued so far and whether it is flushed; only `add` and `wait` allocate, so the
  // flushing threads keep no memory of their own.
  using File = std::pair<const std::filesystem::path, std::atomic<bool>>;

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::filesystem::path, std::atomic<bool>> files_;
  std::vector<File*> queue_;
  std::vector<File*> in_hand_;
  bool flushing_ = false;
  std::atomic<bool> stopped_{false};
  std::jthread thread_;
  std::stop_callback<std::function<void()>> on_stop_;
};

}  // namespace tarnwick
