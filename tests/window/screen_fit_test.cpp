// The window on screens of several sizes and densities, each a virtual display of its own: the
// whole window on the screen, the whole page in the window, its close button reachable.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <thread>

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

// The page's extent and its close button, in CSS pixels of the window's viewport.
constexpr const char* kPageLayout = R"js(
  const close = document.getElementById("close");
  if (!close) return null;
  const box = close.getBoundingClientRect();
  const x = box.left + box.width / 2, y = box.top + box.height / 2;
  return { viewportWidth: innerWidth, viewportHeight: innerHeight,
           pageWidth: document.documentElement.scrollWidth, pageHeight: document.documentElement.scrollHeight,
           closeRight: box.right, closeBottom: box.bottom, closeX: Math.round(x), closeY: Math.round(y),
           closeOnTop: document.elementFromPoint(x, y)?.closest("#close") === close };
)js";

class ScreenFitTest : public ::testing::TestWithParam<Screen> {};

TEST_P(ScreenFitTest, TheWholeWindowIsOnTheScreenWithAllOfThePageAndAReachableCloseButton) {
  const Screen& screen = GetParam();
  VirtualDisplay display(screen.width, screen.height);
  ASSERT_FALSE(display.display().empty()) << display.error();
  auto launcher = LauncherSession::start(
      {{"DISPLAY", display.display()}, {"GDK_SCALE", std::to_string(screen.scale)}});
  ASSERT_TRUE(launcher) << launcher.error();
  PageDriver page((*launcher)->driver());
  auto layout = page.wait_until("(() => {" + std::string(kPageLayout) + "})()");
  ASSERT_TRUE(layout) << layout.error();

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

  const json& at = *layout;
  EXPECT_GE(at["viewportWidth"].get<double>(), 1024);
  EXPECT_GE(at["viewportHeight"].get<double>(), 768);
  EXPECT_LE(at["pageWidth"].get<double>(), at["viewportWidth"].get<double>()) << at.dump();
  EXPECT_LE(at["pageHeight"].get<double>(), at["viewportHeight"].get<double>()) << at.dump();
  // The viewport's size is rounded to whole pixels.
  EXPECT_LE(at["closeRight"].get<double>(), at["viewportWidth"].get<double>() + 1) << at.dump();
  EXPECT_LE(at["closeBottom"].get<double>(), at["viewportHeight"].get<double>() + 1) << at.dump();
  EXPECT_EQ(at["closeOnTop"], true) << at.dump();

  const std::string shot = (test_output_dir() / ("screen-" + std::string(screen.name) + ".png")).string();
  std::filesystem::create_directories(test_output_dir());
  (void)command_output({"/usr/bin/import", "-display", display.display(), "-window", "root", shot});
  std::printf("screenshot: %s\n", shot.c_str());

  // A pointer click where the close button shows on the screen ends the launcher. (WebDriver's
  // own click refuses an element of a zoomed page as "not interactable".)
  const double device_x = geometry[0] + at["closeX"].get<double>() * geometry[2] / at["viewportWidth"].get<double>();
  const double device_y = geometry[1] + at["closeY"].get<double>() * geometry[3] / at["viewportHeight"].get<double>();
  (void)command_output({"/usr/bin/env", "DISPLAY=" + display.display(), "/usr/bin/xdotool", "mousemove",
                        std::to_string(int(device_x)), std::to_string(int(device_y)), "click", "1"});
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
