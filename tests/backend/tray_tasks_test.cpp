#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "lib/tray/tray_tasks.hpp"
#include "support/recording_app.hpp"
#include "support/stand_in_game.hpp"

namespace vv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::runs;

// A game in the slot; its pid answers whether it still runs.
pid_t store_game(commands::GameSlot& slot) {
  auto game = testing::start_stand_in_game();
  const pid_t pid = game.pid();
  slot.lock().store(std::move(game));
  return pid;
}

TEST(QuitLauncherAndGame, KillsTheGameThenExitsWithZero) {
  testing::RecordingApp app;
  commands::GameSlot slot;
  const pid_t pid = store_game(slot);
  quit_launcher_and_game(app, slot);
  EXPECT_FALSE(runs(pid));  // killed and reaped before the exit request
  EXPECT_THAT(app.exit_codes(), ElementsAre(0));
  EXPECT_FALSE(slot.lock().game());
  EXPECT_TRUE(slot.quitting());
}

TEST(QuitLauncherAndGame, ExitsAtOnceWithoutAGame) {
  testing::RecordingApp app;
  commands::GameSlot slot;
  quit_launcher_and_game(app, slot);
  EXPECT_THAT(app.exit_codes(), ElementsAre(0));
}

TEST(CloseRunningGame, KillsTheGameAndKeepsRunning) {
  struct Case {
    const char* name;
    bool window_hidden;
    bool with_game;
    // The window calls expected, compared in order: a hidden window must be shown before it takes
    // the focus, and one already visible must be left alone.
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"window shown", false, true, {}},
      {"window hidden by a launch", true, true, {"show", "set_focus"}},
      {"no game", false, false, {}},
  };
  for (const auto& c : cases) {
    testing::RecordingApp app;
    commands::GameSlot slot;
    const pid_t pid = c.with_game ? store_game(slot) : 0;
    auto window = app.recording_window("main");
    Window::State state;
    state.visible = !c.window_hidden;
    window->set_state(state);
    close_running_game(app, slot);
    if (c.with_game) {
      EXPECT_FALSE(runs(pid)) << c.name;
    }
    EXPECT_EQ(window->calls(), c.calls) << c.name;
    EXPECT_THAT(app.exit_codes(), IsEmpty()) << c.name;
    EXPECT_FALSE(slot.lock().game()) << c.name;
    EXPECT_FALSE(slot.quitting()) << c.name;
  }
}

}  // namespace
}  // namespace vv
