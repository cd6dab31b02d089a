// The window closes when asked while a dialog of the desktop is open above it: the dialog goes
// with it and the launcher ends.
#include <gtest/gtest.h>

#include <thread>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

// Whether the display shows a window titled `title`.
bool window_shown(const std::string& title) {
  return command_output({"/usr/bin/xwininfo", "-root", "-tree"}).find("\"" + title + "\"") != std::string::npos;
}

TEST(DialogClose, TheWindowClosesWithADialogOpen) {
  const auto close_from_page = [](LauncherSession& launcher) -> std::expected<void, std::string> {
    // The script's answer may not come back: the window can go first.
    (void)launcher.driver().execute("window.__VOVIVEREVU__.invoke('window.close', {}); return true;");
    return {};
  };
  const auto close_button = [](LauncherSession& launcher) -> std::expected<void, std::string> {
    auto button = launcher.driver().find_element("#close");
    if (!button) return std::unexpected(button.error());
    (void)launcher.driver().click(*button);  // may answer "no such window": the window went meanwhile
    return {};
  };
  const struct {
    const char* name;
    std::string command;
    json args;
    std::string title;
    std::function<std::expected<void, std::string>(LauncherSession&)> close;
  } cases[] = {
      {"a file dialog, window.close", "dialog.open", {{"title", "Pick a skin"}}, "Pick a skin", close_from_page},
      {"a file dialog, the close button", "dialog.open", {{"title", "Pick a skin"}}, "Pick a skin", close_button},
      {"a message dialog, window.close", "dialog.ask", {{"title", "Sure?"}, {"message", "Really?"}}, "Sure?",
       close_from_page},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto started = LauncherSession::start();
    ASSERT_TRUE(started) << started.error();
    LauncherSession& launcher = **started;
    ASSERT_TRUE(launcher.driver().execute("window.__VOVIVEREVU__.invoke(arguments[0], arguments[1]); return true;",
                                          json::array({c.command, c.args})));
    for (int i = 0; i < 400 && !window_shown(c.title); ++i) std::this_thread::sleep_for(50ms);
    ASSERT_TRUE(window_shown(c.title)) << "no dialog on the display:\n"
                                        << command_output({"/usr/bin/xwininfo", "-root", "-tree"});

    const auto closed = c.close(launcher);
    ASSERT_TRUE(closed) << closed.error();
    for (int i = 0; i < 400 && !descendant_processes("voviverevu").empty(); ++i) std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(descendant_processes("voviverevu").empty()) << "the launcher still runs with its dialog";
    EXPECT_FALSE(window_shown(c.title));
  }
}

}  // namespace
}  // namespace vv::test
