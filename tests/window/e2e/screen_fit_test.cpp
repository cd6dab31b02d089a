// The window on screens of several sizes and densities, each a virtual display of its own: the
// whole window on the screen, the whole sign-in and home pages in the window, its close button
// reachable.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

struct Screen {
  const char* name;
  int width, height, scale;
  int window_width, window_height;  // the window's expected size, in device pixels
};

// Where 1024x768 logical pixels fit, the window keeps that size; elsewhere it takes the screen.
const Screen kScreens[] = {
    {"1280x900-scale2", 1280, 900, 2, 1280, 900},
    {"2560x1440-scale2", 2560, 1440, 2, 2048, 1440},
    {"1024x600-scale1", 1024, 600, 1, 1024, 600},
    {"1600x1200-scale1", 1600, 1200, 1, 1024, 768},
};

// A virtual display of this size; its number, as Xvfb picked it, in `display`.
class VirtualDisplay {
 public:
  VirtualDisplay(int width, int height)
      : server_("/usr/bin/Xvfb",
                {"-displayfd", "1", "-nolisten", "tcp", "-screen", "0",
                 std::to_string(width) + "x" + std::to_string(height) + "x24"},
                {}) {
    for (int i = 0; i < 200 && display_.empty(); ++i) {
      const std::string out = server_.output();
      if (out.find('\n') != std::string::npos) display_ = ":" + out.substr(0, out.find('\n'));
      else std::this_thread::sleep_for(50ms);
    }
  }
  const std::string& display() const { return display_; }
  std::string error() const { return server_.error(); }

 private:
  RunningProgram server_;
  std::string display_;
};

// The launcher window's geometry and hints on `display`, as X gives them: {x, y, width, height,
// minimum width, minimum height}; empty when there is no such window.
std::vector<int> window_geometry(const std::string& display) {
  const std::string info =
      command_output({"/usr/bin/xwininfo", "-display", display, "-name", "VovivereVU Launcher"});
  std::smatch found;
  std::vector<int> values;
  for (const char* label : {"Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"}) {
    const std::regex line(std::string(label) + ":\\s+(-?\\d+)");
    if (!std::regex_search(info, found, line)) return {};
    values.push_back(std::stoi(found[1]));
  }
  const std::regex id_line("Window id: (0x[0-9a-f]+)");
  if (!std::regex_search(info, found, id_line)) return {};
  const std::string hints =
      command_output({"/usr/bin/xprop", "-display", display, "-id", found[1], "WM_NORMAL_HINTS"});
  const std::regex minimum("minimum size: (\\d+) by (\\d+)");
  if (!std::regex_search(hints, found, minimum)) return {};
  values.push_back(std::stoi(found[1]));
  values.push_back(std::stoi(found[2]));
  return values;
}

bool window_gone(const std::string& display) {
  return command_output({"/usr/bin/xwininfo", "-display", display, "-root", "-tree"})
             .find("\"VovivereVU Launcher\"") == std::string::npos;
}

// The page's extent in CSS pixels of the window's viewport, and whether the element matching the
// selector `css` (argument 0) shows where it lies, with the centre of its box.
constexpr const char* kPageLayout = R"js(
  const element = document.querySelector(arguments[0]);
  if (!element) return null;
  const box = element.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  return { viewportWidth: innerWidth, viewportHeight: innerHeight,
           pageWidth: document.documentElement.scrollWidth, pageHeight: document.documentElement.scrollHeight,
           right: box.right, bottom: box.bottom, x, y,
           onTop: element.contains(document.elementFromPoint(x, y)) };
)js";

// The launcher's window on a screen of its own, seen through X and through its page.
class ScreenPage {
 public:
  ScreenPage(const Screen& screen, const std::string& display, LauncherSession& launcher)
      : screen_(screen), display_(display), launcher_(launcher) {}

  // Waits until the element matching `css` shows, all of the page in the window and the element
  // inside it; its layout.
  std::expected<json, std::string> wait_for(const std::string& css) {
    json layout;
    for (int i = 0; i < 200; ++i) {
      auto found = launcher_.driver().execute(kPageLayout, json::array({css}));
      if (found && found->is_object() && (*found)["onTop"] == true) return *found;
      if (found) layout = *found;
      std::this_thread::sleep_for(100ms);
    }
    return std::unexpected(css + " does not show: " + layout.dump());
  }

  // Clicks the element matching `css` with the X pointer, where it shows on the screen.
  // (WebDriver's own click refuses an element of a zoomed page as "not interactable".)
  std::expected<void, std::string> click(const std::string& css) {
    auto layout = wait_for(css);
    if (!layout) return std::unexpected(layout.error());
    const std::vector<int> window = window_geometry(display_);
    if (window.size() != 6) return std::unexpected("no launcher window");
    const json& at = *layout;
    const int x = int(window[0] + at["x"].get<double>() * window[2] / at["viewportWidth"].get<double>());
    const int y = int(window[1] + at["y"].get<double>() * window[3] / at["viewportHeight"].get<double>());
    (void)command_output({"/usr/bin/env", "DISPLAY=" + display_, "/usr/bin/xdotool", "mousemove",
                          std::to_string(x), std::to_string(y), "click", "1"});
    return {};
  }

  // Expects all of the page inside the window, and its close button inside it and reachable;
  // saves a picture of the screen as screen-<screen>-<name>.png.
  void expect_whole_page(const std::string& name) {
    EXPECT_TRUE(succeeded(PageDriver(launcher_.driver()).wait_until_still())) << name;  // the page's entrance has ended
    auto layout = wait_for("#close");
    ASSERT_TRUE(layout) << layout.error();
    const json& at = *layout;
    EXPECT_GE(at["viewportWidth"].get<double>(), 1024) << name;
    EXPECT_GE(at["viewportHeight"].get<double>(), 768) << name;
    EXPECT_LE(at["pageWidth"].get<double>(), at["viewportWidth"].get<double>()) << name << at.dump();
    EXPECT_LE(at["pageHeight"].get<double>(), at["viewportHeight"].get<double>()) << name << at.dump();
    // The viewport's size is rounded to whole pixels.
    EXPECT_LE(at["right"].get<double>(), at["viewportWidth"].get<double>() + 1) << name << at.dump();
    EXPECT_LE(at["bottom"].get<double>(), at["viewportHeight"].get<double>() + 1) << name << at.dump();
    const std::string shot =
        (test_output_dir() / ("screen-" + std::string(screen_.name) + "-" + name + ".png")).string();
    std::filesystem::create_directories(test_output_dir());
    (void)command_output({"/usr/bin/import", "-display", display_, "-window", "root", shot});
    std::printf("screenshot: %s\n", shot.c_str());
  }

 private:
  const Screen& screen_;
  std::string display_;
  LauncherSession& launcher_;
};

class ScreenFitTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenFitTest, TheWholeWindowIsOnTheScreenWithAllOfThePageAndAReachableCloseButton) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  const Screen& screen = GetParam();
  VirtualDisplay display(screen.width, screen.height);
  ASSERT_FALSE(display.display().empty()) << display.error();
  auto services = FixtureServices::start();
  ASSERT_TRUE(services) << services.error();
  auto launcher = LauncherSession::start(
      {{"DISPLAY", display.display()}, {"GDK_SCALE", std::to_string(screen.scale)}});
  ASSERT_TRUE(launcher) << launcher.error();
  PageDriver page((*launcher)->driver());
  ScreenPage shown(screen, display.display(), **launcher);

  ASSERT_TRUE(succeeded(page.wait_until("document.querySelector('#login-username') && "
                                        "!document.querySelector('[data-testid=loading-overlay]')")));
  const std::vector<int> geometry = window_geometry(display.display());
  ASSERT_EQ(geometry.size(), 6u);
  EXPECT_GE(geometry[0], 0);
  EXPECT_GE(geometry[1], 0);
  EXPECT_LE(geometry[0] + geometry[2], screen.width);
  EXPECT_LE(geometry[1] + geometry[3], screen.height);
  EXPECT_EQ(geometry[2], screen.window_width);
  EXPECT_EQ(geometry[3], screen.window_height);
  // The window may not be made smaller than the page's size, or than the screen where that
  // does not fit.
  EXPECT_EQ(geometry[4], std::min(1024 * screen.scale, screen.width));
  EXPECT_EQ(geometry[5], std::min(768 * screen.scale, screen.height));
  shown.expect_whole_page("sign-in");

  // Signed in, on the home page with its header, news and footer.
  ASSERT_TRUE(succeeded(page.type("#login-username", "alice@example.org")));
  ASSERT_TRUE(succeeded(page.type("#login-password", "motdepasse")));
  ASSERT_TRUE(succeeded(shown.click("button[type=submit]")));
  ASSERT_TRUE(succeeded(shown.click("a[href='/home']")));
  ASSERT_TRUE(succeeded(shown.wait_for("footer")));
  shown.expect_whole_page("home");

  // A pointer click where the close button shows ends the launcher.
  ASSERT_TRUE(succeeded(shown.click("#close")));
  bool gone = false;
  for (int i = 0; i < 100 && !gone; ++i) {
    gone = window_gone(display.display());
    if (!gone) std::this_thread::sleep_for(100ms);
  }
  EXPECT_TRUE(gone) << "the window is still open";
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenFitTest, ::testing::ValuesIn(kScreens),
                         [](const auto& screen) {
                           std::string name = screen.param.name;
                           for (char& c : name) if (c == '-') c = '_';
                           return name;
                         });

}  // namespace
}  // namespace vv::test
