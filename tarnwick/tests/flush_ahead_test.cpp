#include "util/flush_ahead.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <stop_token>

#include "support/download_fixture.hpp"
#include "util/file_flush.hpp"
#include "util/parallel_pool.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::Reply;

// Counts every flushed file and folder; `hold` keeps each flushing thread in the observer until
// it is opened again.
struct FlushRecord {
  std::mutex mutex;
  std::condition_variable changed;
  std::map<fs::path, int> flushes;
  bool hold = false;
  int held = 0;
};
FlushRecord* record = nullptr;

void write_file(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "file";
}

void count_flush(const fs::path& path) {
  std::unique_lock lock(record->mutex);
  ++record->flushes[path];
  ++record->held;
  record->changed.notify_all();
  record->changed.wait(lock, [] { return !record->hold; });
  --record->held;
}

class FlushAheadTest : public testing::DownloadFixture {
 protected:
  FlushAheadTest() {
    record = &flushes;
    observe_flushes(count_flush);
  }
  ~FlushAheadTest() override {
    observe_flushes(nullptr);
    record = nullptr;
  }
  fs::path target(int n) const { return (dir.path() / "files" / std::to_string(n)).lexically_normal(); }
  std::map<fs::path, int> counts() {
    std::lock_guard lock(flushes.mutex);
    return flushes.flushes;
  }
  FlushRecord flushes;
};

TEST_F(FlushAheadTest, EveryFileOfABatchIsFlushedOnceAndTheFinalFlushAddsOnlyTheRest) {
  std::vector<http::DownloadJob> jobs;
  std::vector<fs::path> written;
  for (int n = 1; n <= 30; ++n) {
    server.serve("/" + std::to_string(n), Reply::ok("file " + std::to_string(n)));
    jobs.push_back(http::DownloadJob{server.url("/" + std::to_string(n)), target(n),
                                     http::DownloadKind::library(), {}});
    written.push_back(target(n));
  }
  jobs.push_back(jobs.front());  // an identical job is fetched, and flushed, once
  FlushAhead flush_ahead;
  options.flush_ahead = &flush_ahead;
  auto downloaded = http::download_files(std::move(jobs), nullptr, client, options);
  ASSERT_TRUE(downloaded) << downloaded.error().debug();
  const std::set<fs::path> ahead = flush_ahead.wait();
  EXPECT_EQ(ahead, std::set<fs::path>(written.begin(), written.end()));
  std::map<fs::path, int> expected;
  for (const fs::path& file : written) expected[file] = 1;
  EXPECT_EQ(counts(), expected);

  // The files written after the batch and the folders are flushed at the end, once each.
  const fs::path later = (dir.path() / "later").lexically_normal();
  write_file(later);
  written.push_back(later);
  written.push_back(written.front());
  ASSERT_TRUE(flush_files(written, {dir.path()}, ahead));
  expected[later] = 1;
  expected[(dir.path() / "files").lexically_normal()] = 1;
  expected[dir.path().lexically_normal()] = 1;
  EXPECT_EQ(counts(), expected);
}

TEST_F(FlushAheadTest, AStopRequestDropsTheQueue) {
  std::vector<fs::path> files;
  for (int n = 1; n <= 300; ++n) {
    files.push_back(target(n));
    write_file(files.back());
  }
  write_file(target(999));
  {
    std::lock_guard lock(flushes.mutex);
    flushes.hold = true;
  }
  std::stop_source stop;
  std::set<fs::path> flushed;
  {
    FlushAhead flush_ahead(stop.get_token());
    for (const fs::path& file : files) flush_ahead.add(file);
    {
      // The flushing threads are busy with files: the stop waits neither for them nor for the queue.
      std::unique_lock lock(flushes.mutex);
      flushes.changed.wait(lock, [&] { return flushes.held > 0; });
    }
    stop.request_stop();
    flush_ahead.add(target(999));  // nothing is taken any more
    {
      std::lock_guard lock(flushes.mutex);
      flushes.hold = false;
    }
    flushes.changed.notify_all();
    flushed = flush_ahead.wait();
  }
  // At most the files the flushing threads had in hand, also once its threads have ended.
  const std::size_t in_hand = ParallelPool::shared().concurrency();
  EXPECT_LE(flushed.size(), in_hand);
  EXPECT_LE(counts().size(), in_hand);
  EXPECT_FALSE(counts().contains(target(999)));
}

}  // namespace
}  // namespace tarnwick
