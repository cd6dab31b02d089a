/*
 * Runs download_files over lists of jobs and judges its scheduling from both ends: the arrival
 * times the server noted, and the events, files and error that came out. The tests pin down how a
 * fixed number of places is shared: a running job holds one, a job pausing before a retry gives
 * its place up, and due retries go ahead of jobs not yet started. A final failure or a stop
 * request ends the batch early. Replies and options have to be set before the call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <stop_token>
#include <thread>

#include "http/downloader.hpp"
#include "support/download_fixture.hpp"
#include "util/sha1_hasher.hpp"

namespace tarnwick::http {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::EventLog;
using testing::read_file;
using testing::Reply;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Numbers start at 1, so job n is jobs[n - 1]. The jobs carry no digest until a test sets one.
// started gives the arrival of the first request for a job and throws through at(0) if there was
// none; it would also pick up an older request if a test reused paths without clearing the record.
class DownloadFilesTest : public testing::DownloadFixture {
 protected:
  // Jobs for "/1" ... "/<count>" into "<dir>/files/<n>".
  std::vector<DownloadJob> numbered_jobs(int count, DownloadKind kind = DownloadKind::library()) {
    std::vector<DownloadJob> jobs;
    for (int n = 1; n <= count; ++n) {
      jobs.push_back(DownloadJob{server.url(path(n)), target(n), kind, {}});
    }
    return jobs;
  }
  static std::string path(int n) { return "/" + std::to_string(n); }
  fs::path target(int n) const { return dir.path() / "files" / std::to_string(n); }
  Clock::time_point started(int n) const { return server.requests_to(path(n)).at(0).started; }
};

TEST_F(DownloadFilesTest, EmptyListSucceedsAndEmitsNothing) {
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  ASSERT_TRUE(download_files({}, context(&emitter)));
  emitter = Emitter();
  EXPECT_THAT(progress.all(), IsEmpty());
}

TEST_F(DownloadFilesTest, ReportsEveryFinishedFileWithRisingCount) {
  for (int n = 1; n <= 25; ++n) {
    // Uneven delays make the files finish out of list order.
    server.serve(path(n), Reply::ok("file " + std::to_string(n)).delayed(std::chrono::milliseconds((n * 37) % 60)));
  }
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  auto result =
      download_files(numbered_jobs(25, DownloadKind::asset(true, true)), context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();

  emitter = Emitter();
  const auto events = progress.all();
  ASSERT_EQ(events.size(), 25u);
  std::set<std::string> paths;
  for (std::size_t i = 0; i < events.size(); ++i) {
    // current counts finished files and is not the place in the list: the first event carries 1
    // whichever job it is for.
    EXPECT_EQ(events[i].current, i + 1);
    EXPECT_EQ(events[i].total, 25u);
    EXPECT_EQ(events[i].kind, "Asset");
    paths.insert(events[i].path);
  }
  std::set<std::string> expected;
  for (int n = 1; n <= 25; ++n) {
    expected.insert(target(n).string());
    EXPECT_EQ(read_file(target(n)), "file " + std::to_string(n));
  }
  EXPECT_EQ(paths, expected);
}

TEST_F(DownloadFilesTest, AtMostTenJobsAreInFlight) {
  // Every reply takes at least `hold` after its request arrived, so the requests that arrived
  // within `hold` before one of them were all still in flight when it arrived.
  constexpr auto hold = 300ms;
  options.piece_wait = 5s;  // a held reply is never taken for a stalled one, however busy the machine
  for (int n = 1; n <= 25; ++n) server.serve(path(n), Reply::ok("held").delayed(hold));
  auto result = download_files(numbered_jobs(25), context());
  ASSERT_TRUE(result) << result.error().debug();

  const auto requests = server.requests();
  ASSERT_EQ(requests.size(), 25u);
  std::size_t most = 0;
  for (const auto& request : requests) {
    // A request counts itself, since it started no later than itself. With ten requests near 0 ms
    // and the eleventh at 305 ms, the eleventh no longer counts those that came at 5 ms or
    // earlier.
    std::size_t in_flight = 0;
    for (const auto& other : requests) {
      if (other.started <= request.started && request.started < other.started + hold) ++in_flight;
    }
    most = std::max(most, in_flight);
  }
  // Equality checks both directions: more would break the limit, fewer would mean that places
  // stayed empty.
  EXPECT_EQ(most, kDownloadWindow);
}

TEST_F(DownloadFilesTest, SlowJobDoesNotHoldUpTheJobsAfterIt) {
  server.serve(path(1), Reply::ok("slow").delayed(800ms));
  for (int n = 2; n <= 15; ++n) server.serve(path(n), Reply::ok("fast"));
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  auto result = download_files(numbered_jobs(15), context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();

  // The earliest moment at which job 1 can end. Jobs 11 to 15 find the ten places taken at first,
  // so they can start before it only in places that the fast jobs give back.
  const auto first_done = started(1) + 800ms;
  for (int n = 2; n <= 15; ++n) EXPECT_LT(started(n), first_done) << n;
  emitter = Emitter();
  const auto events = progress.all();
  ASSERT_EQ(events.size(), 15u);
  EXPECT_EQ(events.back().path, target(1).string());
  EXPECT_EQ(events.back().current, 15u);
}

TEST_F(DownloadFilesTest, JobWaitingOutARetryDoesNotHoldUpTheOthers) {
  const std::string content(4000, 'c');
  std::string corrupted = content;
  corrupted[2000] = 'x';
  const struct {
    const char* name;
    Reply first;
  } faults[] = {
      {"server error", Reply::error(500)},
      {"cut mid-body", Reply::ok(content).cut_after(2000)},
      {"corrupted at the same length", Reply::ok(corrupted)},
      {"stalled after the head", Reply::ok(content).silent_after_head()},
  };
  // Long enough for the other 29 jobs: at 20 ms each in nine or ten places they need about 60 to
  // 80 ms.
  options.pause = 600ms;
  for (const auto& fault : faults) {
    SCOPED_TRACE(fault.name);
    // The paths are the same for each fault, and both started and the count of two attempts would
    // otherwise see requests of the fault before.
    server.clear_requests();
    fs::remove_all(dir.path() / "files");
    server.serve_sequence(path(1), {fault.first, Reply::ok(content)});
    for (int n = 2; n <= 30; ++n) server.serve(path(n), Reply::ok("file " + std::to_string(n)).delayed(20ms));
    std::vector<DownloadJob> jobs = numbered_jobs(30);
    // Only job 1 has a digest; without it the corrupted body, which has the right length, would be
    // accepted at the first attempt.
    jobs[0].sha1 = sha1_hex(content);
    Emitter emitter;
    EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);

    auto result = download_files(jobs, context(&emitter));
    ASSERT_TRUE(result) << result.error().debug();
    const auto attempts = server.requests_to(path(1));
    ASSERT_EQ(attempts.size(), 2u);
    for (int n = 2; n <= 30; ++n) EXPECT_LT(started(n), attempts[1].started) << n;
    EXPECT_EQ(read_file(target(1)), content);
    emitter = Emitter();
    const auto events = progress.all();
    ASSERT_EQ(events.size(), 30u);
    EXPECT_EQ(events.back().path, target(1).string());
  }
}

TEST_F(DownloadFilesTest, EarliestFailingJobInListOrderWins) {
  // Job 3 fails at once while job 1 still waits 300 ms. The batch has to let the jobs ahead of the
  // failed one end, because one of them may fail too and then its error is returned: the 404 of
  // job 3 in the first case, the 500 of job 1 in the second.
  const struct {
    std::string name;
    Reply first;
    std::string error;
  } cases[] = {
      {"first job succeeds late", Reply::ok("late").delayed(300ms),
       R"(Download("404 Not Found", url: ")" + server.url(path(3)) + "\")"},
      {"first job fails late", Reply::error(500).delayed(300ms),
       R"(Download("500 Internal Server Error", url: ")" + server.url(path(1)) + "\")"},
  };
  // One attempt makes the first failure of a job final.
  options.attempts = 1;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.clear_requests();
    fs::remove_all(dir.path() / "files");
    server.serve(path(1), c.first);
    server.serve(path(2), Reply::ok("two"));
    server.serve(path(3), Reply::error(404));
    server.serve(path(4), Reply::ok("four"));
    auto result = download_files(numbered_jobs(4), context());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().debug(), c.error);
    // Job 1 is ahead of the failure, so if its reply is good its file is there although the batch
    // failed. Job 4 is behind it and is left unchecked, since it may or may not have finished in
    // time.
    EXPECT_EQ(fs::exists(target(1)), c.first.status == 200);
    EXPECT_TRUE(fs::exists(target(2)));
  }
}

TEST_F(DownloadFilesTest, AStopRequestEndsTheBatchAtItsNextStep) {
  // Each case has paths of its own: a stopped request of one case may reach the server late.
  const struct {
    const char* name;
    std::string prefix;
    bool stop_first;    // asked before the call
    bool retry_first;  // job 1 fails at once and waits out a long pause
  } cases[] = {
      {"bodies that hang", "/hang", false, false},
      {"a pause before a retry", "/pause", false, true},
      {"asked before the call", "/before", true, false},
  };
  // Both waits are far above the 10 s allowed below, so neither a timeout nor the end of a pause
  // can pass for the stop.
  options.piece_wait = 30s;
  options.attempts = 3;
  options.pause = 30s;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path() / "files");
    const auto path = [&](int n) { return c.prefix + DownloadFilesTest::path(n); };
    std::vector<DownloadJob> jobs;
    for (int n = 1; n <= 20; ++n) jobs.push_back(DownloadJob{server.url(path(n)), target(n), DownloadKind::library(), {}});
    for (int n = 1; n <= 20; ++n) server.serve(path(n), Reply::ok(std::string(1000, 'x')).silent_after(300));
    if (c.retry_first) server.serve(path(1), Reply::error(500));
    std::stop_source stop;
    options.stop = stop.get_token();
    if (c.stop_first) stop.request_stop();
    // Once every job with a place has reached the server: the first ten, and the eleventh in the
    // place that job 1's pause frees.
    const int placed = c.stop_first ? 0 : c.retry_first ? 11 : 10;
    std::jthread stopper([&] {
      const auto reached = [&] {
        for (int n = 1; n <= placed; ++n)
          if (server.count(path(n)) == 0) return false;
        return true;
      };
      // Gives up after 20 s, so that a job that does not arrive leads to a failed check and not to
      // a test that hangs. With placed at 0, reached is true at once.
      for (const auto until = Clock::now() + 20s; !reached() && Clock::now() < until;) std::this_thread::sleep_for(10ms);
      stop.request_stop();
    });

    const auto begun = Clock::now();
    auto result = download_files(jobs, context());
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "Operation failed: Stopped on request.");
    EXPECT_LT(Clock::now() - begun, 10s) << "the batch did not end at the stop";
    EXPECT_LE(server.count(path(1)), 1u) << "no retry after the stop";
    // Ten places: the jobs after the tenth start only in the place that job 1's pause frees.
    const int first_waiting = c.stop_first ? 1 : c.retry_first ? 12 : 11;
    for (int n = first_waiting; n <= 20; ++n) EXPECT_EQ(server.count(path(n)), 0u) << n;
  }
  options.stop = {};
}

TEST_F(DownloadFilesTest, FinalFailureStopsRunningJobsAndStartsNoMore) {
  // Job 1 fails while jobs 2 to 10 hang mid-body. With retries, its pauses free its place for
  // the jobs after 10; from its final failure on no job starts.
  // Each case has paths of its own: a stopped request of one case may reach the server late.
  const struct {
    const char* name;
    std::uint32_t attempts;
    std::string prefix;
  } cases[] = {{"one attempt", 1, "/once"}, {"three attempts", 3, "/thrice"}};
  options.piece_wait = 30s;
  // A later job takes 60 ms, so only a few fit one after another into a 150 ms pause, in the
  // single place that job 1 gives up.
  options.pause = 150ms;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir.path() / "files");
    options.attempts = c.attempts;
    const auto path = [&](int n) { return c.prefix + DownloadFilesTest::path(n); };
    std::vector<DownloadJob> jobs;
    for (int n = 1; n <= 40; ++n) jobs.push_back(DownloadJob{server.url(path(n)), target(n), DownloadKind::library(), {}});
    // Long enough for jobs 2 to 10 to reach the server first, on a busy machine too.
    server.serve(path(1), Reply::error(404).delayed(400ms));
    for (int n = 2; n <= 10; ++n) server.serve(path(n), Reply::ok(std::string(1000, 'x')).silent_after(300));
    for (int n = 11; n <= 40; ++n) server.serve(path(n), Reply::ok("later").delayed(60ms));
    Emitter emitter;
    EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);

    const auto begun = Clock::now();
    auto result = download_files(jobs, context(&emitter));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), "404 Not Found");
    EXPECT_LT(Clock::now() - begun, 10s) << "the stalled jobs were not stopped";
    const auto attempts = server.requests_to(path(1));
    // A 404 is retried too, so job 1 is asked for as often as attempts allows.
    ASSERT_EQ(attempts.size(), c.attempts);
    for (int n = 2; n <= 10; ++n) EXPECT_EQ(server.count(path(n)), 1u) << n;
    // Places are free only during job 1's pauses, which end before its last attempt.
    std::vector<std::string> later_files;
    for (int n = 11; n <= 40; ++n) {
      const auto requests = server.requests_to(path(n));
      ASSERT_LE(requests.size(), 1u) << n;
      if (requests.empty()) continue;
      EXPECT_LT(requests[0].started, attempts.back().started) << n;
      later_files.push_back("files/" + std::to_string(n));
    }
    if (c.attempts == 1) {
      EXPECT_THAT(later_files, IsEmpty());
    } else {
      EXPECT_FALSE(later_files.empty()) << "the pauses held job 1's place";
      EXPECT_LT(later_files.size(), 30u);
    }
    std::sort(later_files.begin(), later_files.end());
    // Each later job that started must also have finished: nine places hang, and job 1 can make
    // its last attempt only once the tenth is free again. So files and events match the later
    // requests exactly, with nothing partial left by jobs 2 to 10.
    auto files = regular_files_in(dir.path());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, later_files);
    emitter = Emitter();
    EXPECT_EQ(progress.all().size(), later_files.size());
  }
}

TEST_F(DownloadFilesTest, PausingJobsHoldNoPlaceAndRetryAheadOfNewJobs) {
  // Jobs 1 to 10 fail their first attempt at once. During their pause the places run the jobs
  // after them; the pause is over long before those end, and the places they free go to the
  // retries first, then to the jobs not yet started.
  constexpr auto wave = 400ms;
  constexpr auto skew = 50ms;  // between a request leaving the client and the server seeing it
  options.pause = 100ms;
  // In time: jobs 1 to 10 fail near 0 ms, jobs 11 to 20 take the places until about 400 ms, and
  // the retries, due since about 100 ms, start then. Jobs 21 to 40 get the places after the
  // retries.
  for (int n = 1; n <= 10; ++n) server.serve_sequence(path(n), {Reply::error(500), Reply::ok("retried")});
  for (int n = 11; n <= 40; ++n) server.serve(path(n), Reply::ok("new").delayed(wave));
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  auto result = download_files(numbered_jobs(40), context(&emitter));
  ASSERT_TRUE(result) << result.error().debug();

  Clock::time_point first_retry = Clock::time_point::max();
  Clock::time_point last_retry = Clock::time_point::min();
  for (int n = 1; n <= 10; ++n) {
    const auto attempts = server.requests_to(path(n));
    ASSERT_EQ(attempts.size(), 2u) << n;
    EXPECT_GE(attempts[1].started - attempts[0].started, options.pause) << n;
    first_retry = std::min(first_retry, attempts[1].started);
    last_retry = std::max(last_retry, attempts[1].started);
    EXPECT_EQ(read_file(target(n)), "retried");
  }
  for (int n = 11; n <= 20; ++n) EXPECT_LT(started(n), first_retry) << n << " waited for the pause";
  // A retry is quick, so job 21 can follow within moments and be seen by the server before the
  // last of the ten retries; the skew allows for that.
  for (int n = 21; n <= 40; ++n) EXPECT_GE(started(n) + skew, last_retry) << n << " started before a due retry";
  emitter = Emitter();
  const auto events = progress.all();
  ASSERT_EQ(events.size(), 40u);
  for (std::size_t i = 0; i < events.size(); ++i) EXPECT_EQ(events[i].current, i + 1);
}

TEST_F(DownloadFilesTest, WrongContentIsRetriedThenFails) {
  server.serve(path(1), Reply::ok("tampered"));
  std::vector<DownloadJob> jobs = numbered_jobs(1);
  jobs[0].sha1 = sha1_hex("original");
  auto result = download_files(jobs, context());
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().kind(), TarnwickError::Kind::Download);
  EXPECT_THAT(result.error().text(), ::testing::HasSubstr("SHA-1 mismatch"));
  EXPECT_THAT(result.error().text(), ::testing::HasSubstr(sha1_hex("original")));
  // One first attempt and two retries under the fixture's own options, each served the same wrong
  // body.
  EXPECT_EQ(server.count(path(1)), 3u);
  EXPECT_THAT(regular_files_in(dir.path()), IsEmpty());
}

TEST_F(DownloadFilesTest, JobsWithOneTargetDoNotWriteItAtOnce) {
  const std::string a(20'000, 'a'), b(20'000, 'b');
  server.serve("/a", Reply::ok(a).in_pieces(5000, 60ms));
  server.serve("/b", Reply::ok(b).in_pieces(5000, 60ms));
  const fs::path shared = dir.path() / "objects" / "ab" / "abcdef";
  // The second job spells the same file with a dot folder in between, so comparing the paths as
  // plain text would miss that the jobs clash.
  std::vector<DownloadJob> jobs{
      {server.url("/a"), shared, DownloadKind::asset(false, false), {}},
      {server.url("/b"), dir.path() / "objects" / "ab" / "." / "abcdef", DownloadKind::asset(false, false), {}},
  };
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  ASSERT_TRUE(download_files(jobs, context(&emitter)));

  const auto first = server.requests()[0];
  const auto second = server.requests()[1];
  // Four pieces of 5000 bytes at 60 ms each make 240 ms, so a second request any earlier would
  // overlap the first transfer.
  EXPECT_GE(second.started - first.started, 240ms) << "the second began before the first ended";
  const std::string content = read_file(shared);
  EXPECT_TRUE(content == a || content == b);
  EXPECT_THAT(regular_files_in(dir.path()), ElementsAre("objects/ab/abcdef"));
  // The jobs differ in their URL, so both are run and both are reported, although one file
  // remains.
  EXPECT_EQ(progress.wait_for(2).size(), 2u);
}

TEST_F(DownloadFilesTest, IdenticalJobIsFetchedOnce) {
  server.serve("/object", Reply::ok("same bytes"));
  const DownloadJob job{server.url("/object"), dir.path() / "o", DownloadKind::asset(false, false),
                        sha1_hex("same bytes")};
  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  // The three jobs are equal in every field, so one request serves them all, yet each is reported
  // and the count still reaches 3.
  ASSERT_TRUE(download_files({job, job, job}, context(&emitter)));
  EXPECT_EQ(server.count("/object"), 1u);
  const auto events = progress.wait_for(3);
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events.back().current, 3u);
}

}  // namespace
}  // namespace tarnwick::http
