#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace tarnwick {

// A fixed set of worker threads for data-parallel passes: `for_each_index` spreads the calls of
// one pass over the workers and the calling thread and returns once every call has returned.
// Several passes (also nested ones, from inside a call) may run at once; the workers take them
// in the order they were started.
class ParallelPool {
 public:
  // `workers` threads beside the calling one, fewer when the system starts no more; with 0 the
  // calling thread does all the work.
  explicit ParallelPool(std::size_t workers);
  ~ParallelPool();
  ParallelPool(const ParallelPool&) = delete;
  ParallelPool& operator=(const ParallelPool&) = delete;

  // One pool for the whole program: one thread per processor, the caller's included.
  static ParallelPool& shared();

  // The threads that work on a pass: the workers and the caller.
  std::size_t concurrency() const { return workers_.size() + 1; }

  // Calls `work(i)` once for every i in [0, count), as many at once as there are threads. An
  // exception thrown by a call is rethrown here once the pass has ended (the first one only).
  void for_each_index(std::size_t count, const std::function<void(std::size_t)>& work);

 private:
  struct Pass;
  void work_loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Pass>> passes_;
  bool stopping_ = false;
  std::vector<std::jthread> workers_;
};

}  // namespace tarnwick
