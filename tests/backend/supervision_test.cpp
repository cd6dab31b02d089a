#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <thread>

#include "commands/supervision.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"
#include "support/stand_in_game.hpp"

namespace vv::commands {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using vv::testing::start_stand_in_game;

constexpr auto kPeriod = 50ms;
const std::string kCrashPayload =
    R"({"title":"Game crashed!","message":"It seems like your game just crashed. Please try again or check the crash reports log for more information."})";
const std::string kCrashRecord =
    "Launcher closed with a different status code. Game might have crashed. Status code: ";

struct Supervised {
  vv::testing::RecordingApp app;
  GameSlot slot;
  std::uint64_t id = 0;
  pid_t pid = 0;

  std::shared_ptr<vv::testing::RecordingWindow> window = app.recording_window("main");

  // The pid is read before the process is moved into the slot. The guard goes at the end of the
  // constructor, so the slot is unlocked when watch() starts.
  explicit Supervised(const std::string& script) {
    auto guard = slot.lock();
    auto process = start_stand_in_game(script);
    pid = process.pid();
    id = guard.store(std::move(process));
  }
  void watch() { watch_game_process(app, window, slot, id, kPeriod); }
  std::vector<std::string> crash_payloads() const {
    std::vector<std::string> payloads;
    for (const auto& event : app.events()) {
      EXPECT_EQ(event.name, "crash");
      payloads.push_back(event.payload.dump());
    }
    return payloads;
  }
  std::vector<std::string> messages() const {
    std::vector<std::string> found;
    for (const auto& record : vv::testing::RecordingLog::get().records_for(vv::log::kCommands)) {
      EXPECT_EQ(record.level, "INFO");
      found.push_back(record.message);
    }
    return found;
  }
};

TEST(WatchGameProcess, ReportsTheEndOfTheGame) {
  struct Case {
    const char* name;
    std::string script;
    int signal;  // sent to the game when not 0
    bool crashed;
    std::vector<std::string> records;
  };
  // In the last row, exec puts sleep in the place of the shell, so the signal reaches the process
  // that has the stored pid. The status expected for it is 128 plus the signal number, 128 + 15 =
  // 143 for SIGTERM.
  const Case cases[] = {
      {"exit 0", "sleep 0.2; exit 0", 0, false, {}},
      {"exit 1", "sleep 0.2; exit 1", 0, true, {kCrashRecord + "1"}},
      {"exit 255", "exit 255", 0, true, {kCrashRecord + "255"}},
      {"ended by a signal", "exec sleep 30", SIGTERM, true, {kCrashRecord + std::to_string(128 + SIGTERM)}},
  };
  for (const auto& c : cases) {
    vv::testing::RecordingLog::get().clear();
    Supervised game(c.script);
    std::thread watcher([&] { game.watch(); });
    if (c.signal) {
      // Three periods, 150 ms, give the watch time to find the game running before it is ended.
      std::this_thread::sleep_for(3 * kPeriod);
      ::kill(game.pid, c.signal);
    }
    watcher.join();
    EXPECT_EQ(game.crash_payloads(), c.crashed ? std::vector{kCrashPayload} : std::vector<std::string>{}) << c.name;
    EXPECT_THAT(game.window->calls(), ElementsAre("show", "set_focus")) << c.name;
    EXPECT_EQ(game.messages(), c.records) << c.name;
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
         // The watch was given the id of the first game, so the status 1 of this one must not be
         // reported.
         guard.store(start_stand_in_game("exit 1"));
       }},
  };
  for (const auto& c : cases) {
    vv::testing::RecordingLog::get().clear();
    Supervised game("exec sleep 30");
    // This call is recorded too: a window shown by the watch would appear after it in the list
    // compared below.
    game.window->hide();
    std::thread watcher([&] { game.watch(); });
    std::this_thread::sleep_for(3 * kPeriod);
    {
      // The lock is held over the whole change, so nobody who locks the slot sees it half done.
      auto guard = game.slot.lock();
      c.change(guard);
    }
    watcher.join();
    EXPECT_THAT(game.window->calls(), ElementsAre("hide")) << c.name;
    EXPECT_THAT(game.app.events(), IsEmpty()) << c.name;
    EXPECT_THAT(game.messages(), IsEmpty()) << c.name;
  }
}

TEST(CrashPayload, HasTheTitleThenTheMessage) {
  // Comparing the dumped text makes the order of the two keys count.
  EXPECT_EQ(crash_payload().dump(), kCrashPayload);
}

}  // namespace
}  // namespace vv::commands
