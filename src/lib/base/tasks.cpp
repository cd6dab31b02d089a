#include "lib/base/tasks.hpp"

#include <system_error>
#include <utility>

namespace vv {

TaskRunner::TaskRunner(std::size_t workers, std::size_t apart_threads) : apart_limit_(apart_threads) {
  workers_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { work(); });
}

TaskRunner::~TaskRunner() {
  (void)shut_down(std::chrono::milliseconds::max());
  for (std::thread& worker : workers_) worker.join();
  // A thread apart touches the runner last when it lets go of the lock after counting itself out.
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [this] { return apart_running_ == 0; });
}

bool TaskRunner::post(std::string lane, Task task) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    task = nullptr;  // what it holds goes away outside the lock
    return false;
  }
  enqueue(std::move(lane), std::move(task));
  return true;
}

void TaskRunner::enqueue(std::string lane, Task task) {
  if (lane.empty()) lane = "\x01" + std::to_string(++own_lanes_);  // no plugin's name
  auto [queue, added] = lanes_.try_emplace(std::move(lane));
  queue->second.push_back(std::move(task));
  if (added) {
    ready_.push_back(queue->first);
    changed_.notify_one();
  }
}

bool TaskRunner::post_apart(Task task) {
  std::unique_lock lock(mutex_);
  if (stopping_) {
    lock.unlock();
    task = nullptr;
    return false;
  }
  apart_queue_.push_back(std::move(task));
  // Past the limit, or when the system gives no thread while one runs, a running thread takes
  // the task once its own has ended; with none running it goes to the workers.
  if (apart_running_ < apart_limit_ && !start_apart() && apart_running_ == 0) {
    enqueue("", std::move(apart_queue_.back()));
    apart_queue_.pop_back();
  }
  return true;
}

bool TaskRunner::start_apart() {
  try {
    std::thread([this] { work_apart(); }).detach();
  } catch (const std::system_error&) {
    return false;
  }
  ++apart_running_;
  return true;
}

void TaskRunner::run_unlocked(std::unique_lock<std::mutex>& lock, Task& task) {
  ++running_;
  lock.unlock();
  task(stop_.get_token());
  task = nullptr;  // its captures go before the lock is taken again
  lock.lock();
  --running_;
}

void TaskRunner::work_apart() {
  std::unique_lock lock(mutex_);
  while (!stopping_ && !apart_queue_.empty()) {
    Task task = std::move(apart_queue_.front());
    apart_queue_.pop_front();
    run_unlocked(lock, task);
    if (stopping_) changed_.notify_all();
  }
  --apart_running_;
  changed_.notify_all();
}

void TaskRunner::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !ready_.empty(); });
    if (stopping_) return;
    const std::string lane = std::move(ready_.front());
    ready_.pop_front();
    const auto queue = lanes_.find(lane);
    Task task = std::move(queue->second.front());
    run_unlocked(lock, task);
    // The lane's entry stays while its task runs, so a task posted meanwhile waits behind it.
    if (stopping_) {
      changed_.notify_all();
      return;
    }
    queue->second.pop_front();
    if (queue->second.empty())
      lanes_.erase(queue);
    else
      ready_.push_back(lane);
    changed_.notify_one();
  }
}

bool TaskRunner::shut_down(std::chrono::milliseconds limit) {
  std::map<std::string, std::deque<Task>, std::less<>> dropped;
  std::deque<Task> dropped_apart;
  std::unique_lock lock(mutex_);
  if (!stopping_) {
    stopping_ = true;
    stop_.request_stop();
    ready_.clear();
    dropped = std::move(lanes_);  // each running task stays at the front of its lane
    lanes_.clear();
    dropped_apart.swap(apart_queue_);
    changed_.notify_all();
  }
  lock.unlock();
  dropped.clear();  // queued calls are refused unanswered, outside the lock
  dropped_apart.clear();
  lock.lock();
  const auto done = [this] { return running_ == 0; };
  if (limit == std::chrono::milliseconds::max()) {
    changed_.wait(lock, done);
    return true;
  }
  return changed_.wait_for(lock, limit, done);
}

TaskRunner& tasks() {
  static TaskRunner* const runner = new TaskRunner(kTaskWorkers);  // kept: workers may use it until exit
  return *runner;
}

}  // namespace vv
