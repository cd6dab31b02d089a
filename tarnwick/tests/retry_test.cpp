/*
 * Checks with_retry in two settings: on a counting callable whose outcomes are fixed in advance,
 * and around real downloads from a loopback server. The first group reads the callable's own
 * counter afterwards, so with_retry has to run the caller's object and not a copy of it. The
 * second group counts the requests that reached the server, one for each attempt. Pauses are
 * checked by lower time bounds on a steady clock, and cancellation by a wide upper bound.
 */
#include "util/retry.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <thread>

#include "error.hpp"
#include "http/downloader.hpp"
#include "support/download_fixture.hpp"

namespace tarnwick {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using testing::Reply;

// An operation that fails `failures` times (with "failure <n>") before it succeeds.
struct Flaky {
  int failures;
  int calls = 0;
  Result<int> operator()() {
    ++calls;
    if (calls <= failures) return fail_with(TarnwickError::fail("failure " + std::to_string(calls)));
    // The value is the number of the call, so a result of 3 tells that the third call succeeded.
    return calls;
  }
};

TEST(WithRetryTest, ReturnsTheFirstSuccessAfterPauses) {
  Flaky flaky{2};
  const auto started = Clock::now();
  // Calls 1 and 2 fail and are each followed by 50 ms, then call 3 succeeds: at least 100 ms in
  // all.
  const Result<int> result = with_retry(flaky, 3, 50ms);
  ASSERT_TRUE(result);
  EXPECT_EQ(*result, 3);
  EXPECT_EQ(flaky.calls, 3);
  EXPECT_GE(Clock::now() - started, 100ms);
}

TEST(WithRetryTest, ReturnsTheLastAttemptsError) {
  // The last row asks for zero attempts and still expects one call, so there is always an error to
  // return.
  const struct {
    std::uint32_t attempts;
    int calls;
    std::string error;
  } cases[] = {{3, 3, "failure 3"}, {1, 1, "failure 1"}, {0, 1, "failure 1"}};
  for (const auto& c : cases) {
    Flaky flaky{100};
    const Result<int> result = with_retry(flaky, c.attempts, 1ms);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(flaky.calls, c.calls);
  }
}

TEST(WithRetryTest, StopRequestEndsThePause) {
  Flaky flaky{100};
  std::stop_source stop;
  // Declared after `stop`, so it is joined before `stop` is destroyed and the captured reference
  // stays valid.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(50ms);
    stop.request_stop();
  });
  const auto started = Clock::now();
  // The stop comes about 50 ms into the first 20 s pause. Finishing below 10 s is possible only if
  // the pause is interrupted, and one call means no further attempt follows.
  const Result<int> result = with_retry(flaky, 3, 20s, stop.get_token());
  ASSERT_FALSE(result);
  EXPECT_EQ(flaky.calls, 1);
  EXPECT_LT(Clock::now() - started, 10s);
}

using DownloadRetryTest = testing::DownloadFixture;

TEST_F(DownloadRetryTest, ErrorStatusIsRequestedAgainAfterEachPause) {
  server.serve("/missing", Reply::error(404));
  options.pause = 150ms;
  auto result = with_retry(
      [&] {
        return http::download_file({.url = server.url("/missing"), .path = dir.path() / "f"}, context());
      },
      options.attempts, options.pause);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().debug(), R"(Download("404 Not Found", url: ")" + server.url("/missing") + "\")");
  const auto requests = server.requests_to("/missing");
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_GE(requests[1].started - requests[0].started, 150ms);
  EXPECT_GE(requests[2].started - requests[1].started, 150ms);
}

TEST_F(DownloadRetryTest, ThirdAttemptThatSucceedsWins) {
  const std::string body(3000, 'x');
  // The attempts fail in different ways: an error status, then a body cut after 1000 of 3000
  // bytes. Comparing the whole file shows that nothing of the cut body remains.
  server.serve_sequence("/flaky", {Reply::error(503), Reply::ok(body).cut_after(1000), Reply::ok(body)});
  const auto target = dir.path() / "flaky";
  auto result = with_retry(
      [&] { return http::download_file({.url = server.url("/flaky"), .path = target}, context()); },
      options.attempts, options.pause);
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_EQ(server.count("/flaky"), 3u);
  EXPECT_EQ(testing::read_file(target), body);
}

}  // namespace
}  // namespace tarnwick
