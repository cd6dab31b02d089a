/*
 * Checks that a pass of the thread pool calls its body once for each index and returns only when
 * those calls are done, also when passes are nested, started from several threads, or have a body
 * that throws. The counters are atomics because bodies run in parallel, and they are read after
 * the pass has returned. The last test works in a child process, since it gives up its user and
 * its limits for good.
 */
#include "util/parallel_pool.hpp"

#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

namespace tarnwick {
namespace {

TEST(ParallelPoolTest, CallsEveryIndexOnceAcrossTheThreads) {
  ParallelPool pool(3);
  // Asking for 3 threads gives a concurrency of 4.
  EXPECT_EQ(pool.concurrency(), 4u);
  for (std::size_t count : {0u, 1u, 7u, 1000u}) {
    // A slot left at 0 means a skipped index, and 2 means one handed out twice.
    std::vector<std::atomic<int>> calls(count);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    pool.for_each_index(count, [&](std::size_t i) {
      calls[i].fetch_add(1);
      // Without the pause one thread might finish the whole pass before another wakes, and the
      // check for more than one thread would fail by chance.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
    });
    for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(calls[i].load(), 1) << i;
    if (count == 1000) {
      EXPECT_GT(threads.size(), 1u);
    }
  }
}

TEST(ParallelPoolTest, RunsAsManyAtOnceAsItHasThreads) {
  ParallelPool pool(3);
  std::atomic<int> running{0};
  std::atomic<int> most{0};
  // Each call waits for three others, which only four threads at once can give.
  pool.for_each_index(8, [&](std::size_t) {
    const int now = ++running;
    // Raises `most` to `now` unless another thread has already stored more; a failed exchange
    // reloads `seen` and tries again.
    for (int seen = most.load(); now > seen && !most.compare_exchange_weak(seen, now);) {
    }
    // The deadline turns a pool with too few threads into a failed check instead of a hang.
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (most.load() < 4 && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
    --running;
  });
  EXPECT_EQ(most.load(), 4);
}

TEST(ParallelPoolTest, NestedAndConcurrentPassesFinish) {
  ParallelPool pool(2);
  std::atomic<int> calls{0};
  std::vector<std::jthread> callers;
  for (int caller = 0; caller < 4; ++caller) {
    callers.emplace_back([&] {
      pool.for_each_index(8, [&](std::size_t) { pool.for_each_index(8, [&](std::size_t) { ++calls; }); });
    });
  }
  // Destroying the jthreads joins them, so the count below is final: 4 callers, 8 outer and 8
  // inner calls make 256.
  callers.clear();
  EXPECT_EQ(calls.load(), 4 * 8 * 8);
}

TEST(ParallelPoolTest, RethrowsAfterThePassAndStaysUsable) {
  ParallelPool pool(2);
  std::atomic<int> calls{0};
  EXPECT_THROW(pool.for_each_index(100,
                                   [&](std::size_t i) {
                                     ++calls;
                                     if (i == 10) throw std::runtime_error("item 10");
                                   }),
               std::runtime_error);
  // The throw at index 10 does not cancel the other items; the exception arrives after all 100
  // have been called.
  EXPECT_EQ(calls.load(), 100);
  pool.for_each_index(5, [&](std::size_t) { ++calls; });
  EXPECT_EQ(calls.load(), 105);
  EXPECT_GE(ParallelPool::shared().concurrency(), 1u);
}

TEST(ParallelPoolTest, APoolThatGetsFewerThreadsThanAskedRunsEveryItem) {
  // The process's user may start few threads: the pool starts what it can and works with them.
  if (::geteuid() != 0) GTEST_SKIP() << "needs to become a user of its own to limit its threads";
  GTEST_FLAG_SET(death_test_style, "threadsafe");  // the child starts afresh, without this process's threads
  const auto limited_run = [] {
    const rlimit few{4, 4};
    // The group must change first, because after setuid the process no longer has the right to
    // change it. Exit code 2 marks a failed setup, 1 a wrong result of the pool.
    if (::setgid(65534) != 0 || ::setuid(65534) != 0 || ::setrlimit(RLIMIT_NPROC, &few) != 0) std::_Exit(2);
    ParallelPool pool(16);
    std::atomic<int> calls{0};
    pool.for_each_index(100, [&](std::size_t) { ++calls; });
    std::_Exit(calls.load() == 100 && pool.concurrency() <= 4 ? 0 : 1);
  };
  EXPECT_EXIT(limited_run(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace tarnwick
