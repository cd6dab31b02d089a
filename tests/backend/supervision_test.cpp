#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "commands/supervision.hpp"
#include "support/log_capture.hpp"
#include "support/recording_app.hpp"
#include "util/child_process.hpp"

namespace vv::commands {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr auto kPeriod = 50ms;
const std::string kCrashLine =
    R"(event crash {"title":"Game crashed!","message":"It seems like your game just crashed. Please try again or check the crash reports log for more information."})";
const std::string kCrashRecord =
    "Launcher closed with a different status code. Game might have crashed. Status code: ";

tarnwick::GameProcess start(const std::string& script) {
  auto started = tarnwick::start_child({.program = "/bin/sh", .arguments = {"-c", script}});
  if (!started) throw std::runtime_error(started.error().debug());
  return std::move(started->process);
}

struct Supervised {
  vv::testing::RecordingApp app;
  GameSlot slot;
  std::uint64_t id = 0;
  pid_t pid = 0;

  explicit Supervised(const std::string& script) {
    auto guard = slot.lock();
    auto process = start(script);
    pid = process.pid();
    id = guard.store(std::move(process));
  }
  void watch() { watch_game_process(app, app.main_window, slot, id, kPeriod); }
};

TEST(WatchGameProcess, ReportsTheEndOfTheGame) {
  struct Case {
    const char* name;
    std::string script;
    int signal;  // sent to the game when not 0
    std::vector<std::string> lines;
    std::vector<std::string> records;
  };
  const Case cases[] = {
      {"exit 0", "sleep 0.2; exit 0", 0, {"window show", "window focus"}, {}},
      {"exit 1", "sleep 0.2; exit 1", 0, {kCrashLine, "window show", "window focus"}, {kCrashRecord + "1"}},
      {"exit 255", "exit 255", 0, {kCrashLine, "window show", "window focus"}, {kCrashRecord + "255"}},
      {"ended by a signal", "exec sleep 30", SIGTERM, {kCrashLine, "window show", "window focus"},
       {kCrashRecord + std::to_string(128 + SIGTERM)}},
  };
  for (const auto& c : cases) {
    vv::testing::LogCapture log;
    Supervised game(c.script);
    std::thread watcher([&] { game.watch(); });
    if (c.signal) {
      std::this_thread::sleep_for(3 * kPeriod);
      ::kill(game.pid, c.signal);
    }
    watcher.join();
    EXPECT_EQ(game.app.log.lines(), c.lines) << c.name;
    EXPECT_EQ(log.messages(vv::log::kCommands), c.records) << c.name;
    // The ended game stays in the slot.
    EXPECT_TRUE(game.slot.lock().game()) << c.name;
  }
}

TEST(WatchGameProcess, EndsQuietlyWhenItsGameLeftTheSlot) {
  struct Case {
    const char* name;
    std::function<void(GameSlot::Guard&)> change;
  };
  const Case cases[] = {
      {"taken out and killed", [](GameSlot::Guard& guard) {
         auto game = guard.take();
         (void)game->process.kill();
         (void)game->process.wait();
       }},
      {"replaced by another game that then crashes", [](GameSlot::Guard& guard) {
         auto game = guard.take();
         (void)game->process.kill();
         (void)game->process.wait();
         guard.store(start("exit 1"));
       }},
  };
  for (const auto& c : cases) {
    vv::testing::LogCapture log;
    Supervised game("exec sleep 30");
    game.app.main_window->hide();
    std::thread watcher([&] { game.watch(); });
    std::this_thread::sleep_for(3 * kPeriod);
    {
      auto guard = game.slot.lock();
      c.change(guard);
    }
    watcher.join();
    EXPECT_THAT(game.app.log.lines(), ElementsAre("window hide")) << c.name;
    EXPECT_THAT(log.messages(vv::log::kCommands), IsEmpty()) << c.name;
  }
}

TEST(CrashPayload, HasTheTitleThenTheMessage) {
  EXPECT_EQ("event crash " + crash_payload().dump(), kCrashLine);
}

}  // namespace
}  // namespace vv::commands
