/*
 * Collects finished files in a queue that one background thread empties batch by batch. `add`
 * records a file and wakes the thread, `run` flushes a batch on the shared pool, and `wait`
 * collects the marks it left.
 */
#include "util/flush_ahead.hpp"

#include "util/file_flush.hpp"
#include "util/parallel_pool.hpp"

namespace tarnwick {

namespace fs = std::filesystem;

FlushAhead::FlushAhead(std::stop_token stop) : on_stop_(std::move(stop), [this] { this->stop(); }) {
  thread_ = std::jthread([this] { run(); });
}

FlushAhead::~FlushAhead() {
  stop();
  if (thread_.joinable()) thread_.join();
}

void FlushAhead::add(const fs::path& file) {
  {
    std::lock_guard lock(mutex_);
    if (stopped_) return;
    // Normalised first, so "a/./b" and "a/b" count as one file.
    auto [entry, added] = files_.try_emplace(file.lexically_normal(), false);
    if (!added) return;
    // Map entries keep their address when others are inserted, so the pointer stays valid.
    queue_.push_back(&*entry);
  }
  changed_.notify_all();
}

std::set<fs::path> FlushAhead::wait() {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return stopped_ || (queue_.empty() && !flushing_); });
  std::set<fs::path> flushed;
  for (const auto& [file, done] : files_) {
    if (done.load()) flushed.insert(file);
  }
  return flushed;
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
    in_hand_.clear();
    in_hand_.swap(queue_);
    flushing_ = true;
    // Released during the flush, so that `add` can queue the next batch meanwhile.
    lock.unlock();
    ParallelPool::shared().for_each_index(in_hand_.size(), [&](std::size_t i) {
      if (!stopped_ && flush_file(in_hand_[i]->first)) in_hand_[i]->second.store(true);
    });
    lock.lock();
    flushing_ = false;
    changed_.notify_all();
  }
}

}  // namespace tarnwick
