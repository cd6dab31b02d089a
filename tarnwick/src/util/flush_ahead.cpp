#include "util/flush_ahead.hpp"

#include "util/file_flush.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

FlushAhead::FlushAhead(std::stop_token stop) : on_stop_(std::move(stop), [this] { this->stop(); }) {
  threads_.reserve(kFlushAheadThreads);
  for (std::size_t i = 0; i < kFlushAheadThreads; ++i) threads_.emplace_back([this] { run(); });
}

FlushAhead::~FlushAhead() {
  stop();
  threads_.clear();
}

void FlushAhead::add(const fs::path& file) {
  fs::path normal = file.lexically_normal();
  {
    std::lock_guard lock(mutex_);
    if (stopped_ || !seen_.insert(normal).second) return;
    queue_.push_back(std::move(normal));
  }
  changed_.notify_all();
}

std::set<fs::path> FlushAhead::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || (queue_.empty() && in_hand_ == 0); });
  return flushed_;
}

void FlushAhead::stop() {
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    queue_.clear();
  }
  changed_.notify_all();
}

void FlushAhead::run() {
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
    if (stopped_) return;
    fs::path file = std::move(queue_.front());
    queue_.pop_front();
    ++in_hand_;
    lock.unlock();
    const bool done = flush_file(file);
    lock.lock();
    --in_hand_;
    if (done) flushed_.insert(std::move(file));
    if (queue_.empty() && in_hand_ == 0) changed_.notify_all();
  }
}

}  // namespace tarnwick
