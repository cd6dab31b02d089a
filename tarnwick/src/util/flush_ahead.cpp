#include "util/flush_ahead.hpp"

#include "util/file_system_flush.hpp"

namespace tarnwick {

FlushAhead::FlushAhead(std::vector<std::filesystem::path> folders, std::chrono::milliseconds interval)
    : folders_(std::move(folders)), interval_(interval), thread_([this](std::stop_token stop) { run(stop); }) {}

FlushAhead::~FlushAhead() {
  thread_.request_stop();
  thread_.join();
}

std::size_t FlushAhead::flushes() const {
  std::lock_guard lock(mutex_);
  return flushes_;
}

void FlushAhead::run(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  for (;;) {
    // Woken early only by the stop.
    wake_.wait_for(lock, stop, interval_, [] { return false; });
    if (stop.stop_requested()) return;
    lock.unlock();
    (void)flush_file_systems(folders_);
    lock.lock();
    ++flushes_;
  }
}

}  // namespace tarnwick
