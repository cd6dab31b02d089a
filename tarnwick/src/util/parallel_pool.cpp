#include "util/parallel_pool.hpp"

#include <algorithm>
#include <atomic>
#include <exception>
#include <system_error>

namespace tarnwick {

struct ParallelPool::Pass {
  const std::function<void(std::size_t)>* work;
  std::size_t count;
  std::atomic<std::size_t> next{0};

  std::mutex mutex;
  std::condition_variable finished_changed;
  std::size_t finished = 0;
  std::exception_ptr failure;

  Pass(const std::function<void(std::size_t)>& w, std::size_t n) : work(&w), count(n) {}

  bool exhausted() const { return next.load(std::memory_order_relaxed) >= count; }

  // Takes items until none is left.
  void run() {
    std::size_t done = 0;
    std::exception_ptr first;
    for (std::size_t i = next.fetch_add(1); i < count; i = next.fetch_add(1)) {
      try {
        (*work)(i);
      } catch (...) {
        if (!first) first = std::current_exception();
      }
      ++done;
    }
    if (done == 0) return;
    std::lock_guard lock(mutex);
    finished += done;
    if (first && !failure) failure = first;
    if (finished == count) finished_changed.notify_all();
  }
};

ParallelPool::ParallelPool(std::size_t workers) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    try {
      workers_.emplace_back([this] { work_loop(); });
    } catch (const std::system_error&) {
      break;  // no more threads for this process: the pool works with those it has
    }
  }
}

ParallelPool::~ParallelPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  workers_.clear();
}

ParallelPool& ParallelPool::shared() {
  static ParallelPool pool([] {
    const unsigned processors = std::thread::hardware_concurrency();
    return processors > 1 ? std::size_t{processors - 1} : std::size_t{0};
  }());
  return pool;
}

void ParallelPool::work_loop() {
  for (;;) {
    std::shared_ptr<Pass> pass;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [&] { return stopping_ || !passes_.empty(); });
      if (stopping_) return;
      pass = passes_.front();
      if (pass->exhausted()) {
        passes_.pop_front();
        continue;
      }
    }
    pass->run();
    std::lock_guard lock(mutex_);
    if (!passes_.empty() && passes_.front() == pass) passes_.pop_front();
  }
}

void ParallelPool::for_each_index(std::size_t count, const std::function<void(std::size_t)>& work) {
  if (count == 0) return;
  auto pass = std::make_shared<Pass>(work, count);
  if (count > 1 && !workers_.empty()) {
    {
      std::lock_guard lock(mutex_);
      passes_.push_back(pass);
    }
    // Only as many workers as the pass has items for beside the caller: a pass of two, as
    // many callers start, must not wake the whole pool.
    const std::size_t helpers = std::min(count - 1, workers_.size());
    for (std::size_t i = 0; i < helpers; ++i) wake_.notify_one();
  }
  pass->run();
  {
    std::unique_lock lock(pass->mutex);
    pass->finished_changed.wait(lock, [&] { return pass->finished == pass->count; });
  }
  {
    // Workers that have not looked at the pass yet must not find it later.
    std::lock_guard lock(mutex_);
    std::erase(passes_, pass);
  }
  if (pass->failure) std::rethrow_exception(pass->failure);
}

}  // namespace tarnwick
