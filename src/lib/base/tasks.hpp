#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

namespace vv {

// A task of the back end; `stop` is requested when the runner shuts down, and a long task ends
// at its next step once it is.
using Task = std::function<void(std::stop_token stop)>;

// A bounded pool of worker threads with lanes: the tasks of one lane run one at a time, in the
// order they were posted; tasks of different lanes run side by side on at most `workers`
// threads, so a long task holds up its own lane only.
class TaskRunner {
 public:
  explicit TaskRunner(std::size_t workers);
  // Shuts down (without a time limit) and joins the workers.
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Queues `task` behind the earlier tasks of `lane`; an empty lane is a lane of its own. Once
  // the runner shuts down it takes no new work: the task is dropped and the answer is false.
  bool post(std::string lane, Task task);

  // Takes no new work, drops the queued tasks, asks the running ones to stop and waits for them
  // for at most `limit`; true when none runs any more.
  bool shut_down(std::chrono::milliseconds limit);

 private:
  void work();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::deque<Task>, std::less<>> lanes_;  // lanes with queued or running work
  std::deque<std::string> ready_;                                 // lanes whose next task may start
  std::size_t running_ = 0;
  std::size_t own_lanes_ = 0;
  bool stopping_ = false;
  std::stop_source stop_;
  std::vector<std::thread> workers_;
};

// The worker threads of the back end's runner: enough for the long tasks that may run at once (a
// launch, a game's supervision, a dialog, a download of the updater, a prompt of the keyring).
inline constexpr std::size_t kTaskWorkers = 8;

// The back end's one runner (kTaskWorkers threads), made on first use and kept until the process
// ends: the page's calls, the tray's actions, the supervision of games and the store's saves.
TaskRunner& tasks();

}  // namespace vv
