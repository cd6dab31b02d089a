// The back end's task runner: a bounded pool, each lane in the order of its posts, lanes side by
// side, and a shutdown that takes no new work and stops what runs.
#include "lib/base/tasks.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <future>
#include <latch>
#include <map>
#include <numeric>
#include <thread>

namespace vv {
namespace {

using namespace std::chrono_literals;

TEST(TaskRunnerTest, EachLaneRunsInOrderOnAtMostTheBoundOfThreads) {
  constexpr std::size_t kWorkers = 3;
  constexpr int kPerLane = 40;
  std::mutex mutex;
  std::map<std::string, std::vector<int>> seen;
  std::atomic<int> running{0}, most{0};
  std::latch done(5 * kPerLane);
  {
    TaskRunner runner(kWorkers);
    for (int i = 0; i < kPerLane; ++i) {
      for (const char* lane : {"store", "log", "http", "window", "os"}) {
        ASSERT_TRUE(runner.post(lane, [&, lane, i](std::stop_token) {
          const int now = ++running;
          for (int was = most.load(); now > was && !most.compare_exchange_weak(was, now);) {
          }
          std::this_thread::sleep_for(100us);
          {
            std::lock_guard lock(mutex);
            seen[lane].push_back(i);
          }
          --running;
          done.count_down();
        }));
      }
    }
    done.wait();
  }
  std::vector<int> in_order(kPerLane);
  std::iota(in_order.begin(), in_order.end(), 0);
  ASSERT_EQ(seen.size(), 5u);
  for (const auto& [lane, order] : seen) EXPECT_EQ(order, in_order) << lane;
  EXPECT_LE(most.load(), static_cast<int>(kWorkers));
  EXPECT_GT(most.load(), 1);  // lanes ran side by side
}

TEST(TaskRunnerTest, ALongTaskHoldsUpItsOwnLaneOnly) {
  TaskRunner runner(2);
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::promise<void> other_ran, same_lane_ran;
  std::atomic<bool> same_lane_early{false};
  std::latch long_started(1);
  runner.post("dialog", [&](std::stop_token) {
    long_started.count_down();
    released.wait();
  });
  runner.post("dialog", [&](std::stop_token) { same_lane_ran.set_value(); });
  long_started.wait();
  runner.post("store", [&](std::stop_token) { other_ran.set_value(); });
  EXPECT_EQ(other_ran.get_future().wait_for(10s), std::future_status::ready);
  auto same = same_lane_ran.get_future();
  EXPECT_EQ(same.wait_for(50ms), std::future_status::timeout);
  release.set_value();
  EXPECT_EQ(same.wait_for(10s), std::future_status::ready);
}

TEST(TaskRunnerTest, OwnLanesRunSideBySide) {
  TaskRunner runner(2);
  // Each task waits for the other: both end only when the two run at once. A stop request ends
  // the wait, so a failure does not hold up the runner's shutdown.
  std::atomic<int> arrived{0}, met{0};
  for (int i = 0; i < 2; ++i) {
    runner.post("", [&](std::stop_token stop) {
      ++arrived;
      while (arrived < 2 && !stop.stop_requested()) std::this_thread::sleep_for(1ms);
      if (arrived == 2) ++met;
    });
  }
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (met < 2 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(1ms);
  EXPECT_EQ(met, 2);
}

// Tasks apart wait side by side, beyond the number of workers and up to their own limit, while
// the one worker stays free for the lanes; past the limit they wait until others end.
TEST(TaskRunnerTest, TasksApartHoldNoWorkerAndWaitPastTheirLimit) {
  constexpr std::size_t kApart = 4;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  std::latch waiting(kApart);
  std::mutex mutex;
  std::vector<int> late_order;
  std::latch late_done(3);
  std::promise<void> lane_ran;
  TaskRunner runner(1, kApart);  // ends before what its tasks use
  for (std::size_t i = 0; i < kApart; ++i) {
    ASSERT_TRUE(runner.post_apart([&](std::stop_token) {
      waiting.count_down();
      released.wait();
    }));
  }
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(runner.post_apart([&, i](std::stop_token) {
      std::lock_guard lock(mutex);
      late_order.push_back(i);
      late_done.count_down();
    }));
  }
  waiting.wait();  // every task apart waits at once, beside the one worker
  runner.post("store", [&](std::stop_token) { lane_ran.set_value(); });
  EXPECT_EQ(lane_ran.get_future().wait_for(10s), std::future_status::ready);
  {
    std::lock_guard lock(mutex);
    EXPECT_TRUE(late_order.empty()) << "a task past the limit started";
  }
  release.set_value();
  late_done.wait();
  std::sort(late_order.begin(), late_order.end());
  EXPECT_EQ(late_order, (std::vector<int>{0, 1, 2}));
}

// At shutdown a running task apart is asked to stop and waited for, a queued one is let go
// unrun, and none is taken any more.
TEST(TaskRunnerTest, AtShutdownTasksApartStopAndNoneIsTaken) {
  std::latch started(1);
  std::atomic<bool> stopped{false}, queued_ran{false}, queued_released{false};
  struct Dropped {
    std::atomic<bool>* flag;
    ~Dropped() { flag->store(true); }
  };
  TaskRunner runner(1, 1);
  runner.post_apart([&](std::stop_token stop) {
    started.count_down();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    stopped = true;
  });
  runner.post_apart([&, held = std::make_shared<Dropped>(Dropped{&queued_released})](std::stop_token) {
    queued_ran = true;
  });
  started.wait();
  EXPECT_TRUE(runner.shut_down(10s));
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_released);
  EXPECT_FALSE(runner.post_apart([](std::stop_token) {}));
}

TEST(TaskRunnerTest, AtShutdownRunningTasksAreAskedToStopAndNoNewWorkIsTaken) {
  TaskRunner runner(1);
  std::latch started(1);
  std::atomic<bool> stopped{false}, queued_ran{false}, late_ran{false};
  struct Dropped {
    std::atomic<bool>* flag;
    ~Dropped() { flag->store(true); }
  };
  std::atomic<bool> queued_released{false};
  runner.post("launch", [&](std::stop_token stop) {
    started.count_down();
    while (!stop.stop_requested()) std::this_thread::sleep_for(1ms);
    stopped = true;
  });
  runner.post("launch", [&, held = std::make_shared<Dropped>(Dropped{&queued_released})](std::stop_token) {
    queued_ran = true;
  });
  started.wait();
  EXPECT_TRUE(runner.shut_down(10s));
  EXPECT_TRUE(stopped);
  EXPECT_FALSE(queued_ran);
  EXPECT_TRUE(queued_released);  // a queued call is let go, so its page call is refused
  EXPECT_FALSE(runner.post("store", [&](std::stop_token) { late_ran = true; }));
  EXPECT_FALSE(late_ran);
}

TEST(TaskRunnerTest, ShutdownWaitsNoLongerThanItsLimit) {
  TaskRunner runner(1);
  std::latch started(1);
  std::atomic<bool> released{false};
  runner.post("", [&](std::stop_token) {
    started.count_down();
    while (!released) std::this_thread::sleep_for(1ms);  // ignores the stop request
  });
  started.wait();
  EXPECT_FALSE(runner.shut_down(50ms));
  released = true;
}

}  // namespace
}  // namespace vv
