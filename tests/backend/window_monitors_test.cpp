// The window plugin's monitor and pointer queries against stand-in displays.
#include "lib/plugins/window_monitors.hpp"

#include <gtest/gtest.h>

#include "lib/plugins/platform_plugins.hpp"
#include "lib/shell/main_loop_call.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

using plugin_testing::call;
using plugin_testing::RecordingApp;
using Screen = testing::StandInDisplays::Screen;

// The work area starts 32 lower and is 32 shorter than the area (1080 - 32 = 1048), so an answer
// that mixed up the two would not match.
const Monitor kLeft{.name = "DELL U2720Q",
                    .area = {0, 0, 1920, 1080},
                    .work_area = {0, 32, 1920, 1048},
                    .scale_factor = 1};
// Begins at x 1920, exactly where the left monitor's width ends, so the two touch without
// overlapping.
const Monitor kRight{.name = std::nullopt,
                     .area = {1920, 0, 1280, 800},
                     .work_area = {1920, 0, 1280, 800},
                     .scale_factor = 2};

const Json kLeftJson = {
    {"name", "DELL U2720Q"},
    {"position", {{"x", 0}, {"y", 0}}},
    {"size", {{"width", 1920}, {"height", 1080}}},
    {"workArea",
     {{"position", {{"x", 0}, {"y", 32}}}, {"size", {{"width", 1920}, {"height", 1048}}}}},
    {"scaleFactor", 1}};
// A monitor without a name must carry the key with null; leaving the key out would not compare
// equal.
const Json kRightJson = {
    {"name", nullptr},
    {"position", {{"x", 1920}, {"y", 0}}},
    {"size", {{"width", 1280}, {"height", 800}}},
    {"workArea",
     {{"position", {{"x", 1920}, {"y", 0}}}, {"size", {{"width", 1280}, {"height", 800}}}}},
    {"scaleFactor", 2}};

TEST(WindowMonitors, TheDisplaysMonitorsAndPointerAsThePageReadsThem) {
  struct Case {
    const char* command;
    Json args;
    Screen screen;
    Answer expected;
  };
  // The main window is on monitor 1 while the primary is 0, so primary_monitor and current_monitor
  // must give different answers.
  const Screen two{.monitors = {kLeft, kRight},
                   .primary = 0,
                   .of_main_window = 1,
                   .pointer = ScreenPoint{2000, 40}};
  const Screen bare{.monitors = {},
                    .primary = std::nullopt,
                    .of_main_window = std::nullopt,
                    .pointer = std::nullopt};
  const Screen none{.present = false,
                    .monitors = {},
                    .primary = std::nullopt,
                    .of_main_window = std::nullopt,
                    .pointer = std::nullopt};
  // The left monitor covers x from 0 up to 1920, so 1920.5 belongs to the right one, and -5 lies
  // on neither and gives null. Without monitors the queries answer an empty array or null, but a
  // missing pointer is an error; without a display, each query tried is an error.
  const Case cases[] = {
      {"available_monitors", Json::object(), two, Json::array({kLeftJson, kRightJson})},
      {"primary_monitor", Json::object(), two, kLeftJson},
      {"current_monitor", Json::object(), two, kRightJson},
      {"monitor_from_point", {{"x", 1920.5}, {"y", 10}}, two, kRightJson},
      {"monitor_from_point", {{"x", -5}, {"y", 10}}, two, Json()},
      {"cursor_position", Json::object(), two, Json{{"x", 2000}, {"y", 40}}},
      // A display without monitors or pointer, and none at all.
      {"available_monitors", Json::object(), bare, Json::array()},
      {"primary_monitor", Json::object(), bare, Json()},
      {"current_monitor", Json::object(), bare, Json()},
      {"cursor_position", Json::object(), bare, reject("no pointer")},
      {"available_monitors", Json::object(), none, reject("no display")},
      {"current_monitor", Json::object(), none, reject("no display")},
      {"monitor_from_point", {{"x", 1}, {"y", 1}}, none, reject("no display")},
      {"cursor_position", Json::object(), none, reject("no display")},
  };
  RecordingApp app;
  const Plugin window = make_window_plugin();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
    // Replaces the whole screen, so one app and one plugin serve all the cases and nothing carries
    // over from the case before.
    app.stand_in_displays().set_screen(c.screen);
    EXPECT_EQ(call(window, c.command, c.args, app), c.expected);
  }
}

TEST(WindowMonitors, APointThatCannotBeReadNeverReachesTheDisplay) {
  RecordingApp app;
  const Plugin window = make_window_plugin();
  // The arguments must be read before the display is asked. The empty points_asked() at the end
  // shows that neither a missing x nor a y that is text got through as some default point.
  EXPECT_EQ(call(window, "monitor_from_point", {{"y", 1}}, app),
            reject("invalid args `x`: missing required key"));
  EXPECT_EQ(call(window, "monitor_from_point", {{"x", 1}, {"y", "top"}}, app),
            reject("invalid args `y`: expected a number"));
  EXPECT_TRUE(app.stand_in_displays().points_asked().empty());
}

TEST(WindowMonitors, AStoppedEventLoopRefusesTheQueryAtOnce) {
  RecordingApp app;
  // With the loop stopped nothing would ever run a query handed to it, so the call must answer
  // with the error and not wait.
  app.set_main_loop_running(false);
  EXPECT_EQ(call(make_window_plugin(), "available_monitors", Json::object(), app),
            reject(kMainLoopStopped));
}

}  // namespace
}  // namespace vv
