/*
 * Feeds menu ids to the tray's event handler and watches the outcome from outside: the log record,
 * the game's process, the app's exit codes and the emptied slot. The record is compared as soon as
 * the handler returns, while the process and the exit codes are polled, since that work goes on
 * after the call. The recorded log is shared, so each case clears it first; the app and the slot
 * are new for each case.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "lib/base/log.hpp"
#include "lib/tray/tray_actions.hpp"
#include "support/lasting.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"
#include "support/stand_in_game.hpp"

namespace vv {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::LogRecord;
using testing::RecordingLog;

TEST(HandleTrayMenuEvent, EachItemRecordsItselfAndKillsTheGameQuitAlsoExits) {
  struct Case {
    const char* id;
    const char* record;
    std::vector<int> exit_codes;
  };
  const Case cases[] = {
      {"quit", "Quitting launcher", {0}},
      {"close_game", "Closing game", {}},
      {"Quit", "Closing game", {}},  // exact ids only
      {"", "Closing game", {}},
  };
  for (const auto& c : cases) {
    RecordingLog::get().clear();
    // The tasks run on by themselves: what they use is never freed.
    auto* app = testing::lasting<testing::RecordingApp>();
    Window::State shown;
    shown.visible = true;
    app->recording_window("main")->set_state(shown);
    auto* slot = testing::lasting<commands::GameSlot>();
    auto game = testing::start_stand_in_game();
    // Read before the move: from then on the slot owns the game, and the pid still answers after
    // the slot has been emptied.
    const pid_t pid = game.pid();
    slot->lock().store(std::move(game));

    handle_tray_menu_event_for_slot(*app, c.id, *slot);
    EXPECT_THAT(RecordingLog::get().records_for(log::kMain),
                ElementsAre(LogRecord{std::string(log::kMain), "INFO", c.record}))
        << c.id;
    for (int i = 0; i < 100 && testing::runs(pid); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(testing::runs(pid)) << c.id;  // killed and reaped
    for (int i = 0; i < 100 && app->exit_codes() != c.exit_codes; ++i) std::this_thread::sleep_for(20ms);
    EXPECT_EQ(app->exit_codes(), c.exit_codes) << c.id;
    EXPECT_FALSE(slot->lock().game()) << c.id;
  }
}

}  // namespace
}  // namespace vv
