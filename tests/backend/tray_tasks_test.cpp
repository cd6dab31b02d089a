#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include "lib/tray_tasks.hpp"
#include "support/recording_app.hpp"
#include "util/child_process.hpp"

namespace vv {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A game in the slot; its pid answers whether it still runs.
pid_t store_game(commands::GameSlot& slot) {
  auto started = tarnwick::start_child({.program = "/bin/sh", .arguments = {"-c", "exec sleep 30"}});
  if (!started) throw std::runtime_error(started.error().debug());
  const pid_t pid = started->process.pid();
  slot.lock().store(std::move(started->process));
  return pid;
}

bool runs(pid_t pid) { return ::kill(pid, 0) == 0; }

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
