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

// The most threads the runner runs beside its workers for tasks that wait on the network: as
// many as the connections a browser holds open at once.
inline constexpr std::size_t kApartThreads = 256;

// A bounded pool of worker threads with lanes: the tasks of one lane run one at a time, in the
// order they were posted; tasks of different lanes run side by side on at most `workers`
// threads, so a long task holds up its own lane only. Tasks that spend their time waiting on
// the network run apart, each on a thread of its own, and hold no worker.
class TaskRunner {
 public:
  explicit TaskRunner(std::size_t workers, std::size_t apart_threads = kApartThreads);
  // Shuts down (without a time limit), joins the workers and waits for the threads apart.
  ~TaskRunner();
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  // Queues `task` behind the earlier tasks of `lane`; an empty lane is a lane of its own. Once
  // the runner shuts down it takes no new work: the task is dropped and the answer is false.
  bool post(std::string lane, Task task);

  // Runs `task` on a thread of its own, started for it: however many such tasks wait, every
  // worker stays free for the lanes. At most `apart_threads` run at once; the tasks posted past
  // them start in order as earlier ones end. Refused as `post` once the runner shuts down.
  bool post_apart(Task task);

  // Takes no new work, drops the queued tasks, asks the running ones to stop and waits for them
  // for at most `limit`; true when none runs any more.
  bool shut_down(std::chrono::milliseconds limit);

 private:
  // Queues `task` in `lane` (an empty one: a lane of its own); under the lock.
  void enqueue(std::string lane, Task task);
  void work();
  void work_apart();
  // Runs `task` with `lock` released, counted in `running_`; `lock` is held again on return.
  void run_unlocked(std::unique_lock<std::mutex>& lock, Task& task);
  // Starts a thread apart for the queued tasks; false when the system gives none. Under the lock.
  bool start_apart();

  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::string, std::deque<Task>, std::less<>> lanes_;  // lanes with queued or running work
  std::deque<std::string> ready_;                                 // lanes whose next task may start
  std::size_t running_ = 0;
  std::size_t own_lanes_ = 0;
  bool stopping_ = false;
  std::stop_source stop_;
  std::vector<std::thread> workers_;

  const std::size_t apart_limit_;
  std::deque<Task> apart_queue_;
  std::size_t apart_running_ = 0;  // threads apart (detached), each until its last queued task
};

// The worker threads of the back end's runner: enough for the long tasks that may run at once (a
// launch, a game's supervision, a dialog, a download of the updater, a prompt of the keyring).
inline constexpr std::size_t kTaskWorkers = 8;

// The back end's one runner (kTaskWorkers threads), made on first use and kept until the process
// ends: the page's calls, the tray's actions, the supervision of games and the store's saves.
TaskRunner& tasks();

}  // namespace vv
