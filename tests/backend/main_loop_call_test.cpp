// Waiting on a worker for work done on the main loop: the answer, or a clear failure at once
// when the loop has stopped, or after the time limit.
#include "lib/shell/main_loop_call.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/recording_app.hpp"

namespace vv {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

TEST(MainLoopCallTest, TheAnswerGivenOnTheMainLoopComesBack) {
  testing::RecordingApp app;
  const auto answer = call_on_main_loop<int>(app, [](std::function<void(int)> reply) { reply(7); }, 10s);
  EXPECT_EQ(answer, 7);
}

TEST(MainLoopCallTest, AStoppedLoopFailsTheCallAtOnce) {
  testing::RecordingApp app;
  app.set_main_loop_running(false);
  bool started = false;
  const auto begun = Clock::now();
  const auto answer = call_on_main_loop<int>(app, [&](std::function<void(int)>) { started = true; }, 1h);
  EXPECT_LT(Clock::now() - begun, 1s);
  EXPECT_EQ(answer, std::unexpected(std::string(kMainLoopStopped)));
  EXPECT_FALSE(started);
}

TEST(MainLoopCallTest, ALoopThatStopsWhileTheCallWaitsEndsTheWaitSoon) {
  testing::RecordingApp app;
  std::jthread stopper;
  const auto begun = Clock::now();
  // The dialog stays open; the loop stops a moment later.
  const auto answer = call_on_main_loop<int>(
      app,
      [&](std::function<void(int)>) {
        stopper = std::jthread([&] {
          std::this_thread::sleep_for(50ms);
          app.set_main_loop_running(false);
        });
      },
      1h);
  EXPECT_LT(Clock::now() - begun, 5s);
  EXPECT_EQ(answer, std::unexpected(std::string(kMainLoopStopped)));
}

TEST(MainLoopCallTest, NoAnswerWithinTheLimitFailsTheCall) {
  testing::RecordingApp app;
  std::function<void(int)> kept;
  const auto answer = call_on_main_loop<int>(app, [&](std::function<void(int)> reply) { kept = std::move(reply); }, 100ms);
  EXPECT_EQ(answer, std::unexpected(std::string(kMainLoopLate)));
  kept(3);  // a late answer goes nowhere
}

}  // namespace
}  // namespace vv
