/*
 * Answers the page's questions about monitors and the pointer. Each command checks its arguments
 * on the calling thread, then hands a query to the main loop through `on_display` and waits for
 * the reply. The results are turned into JSON inside the query, so just a finished Answer crosses
 * back.
 */
#include "lib/plugins/window_monitors.hpp"

#include <chrono>
#include <type_traits>

#include "lib/plugins/command_args.hpp"
#include "lib/shell/main_loop_call.hpp"

namespace vv {
namespace {

Json position(const ScreenRect& rect) { return Json{{"x", rect.x}, {"y", rect.y}}; }
Json size(const ScreenRect& rect) { return Json{{"width", rect.width}, {"height", rect.height}}; }

// {name, position: {x, y}, size: {width, height}, workArea: {position, size}, scaleFactor},
// in logical pixels; null for no monitor.
Json describe(const std::optional<Monitor>& monitor) {
  if (!monitor) return nullptr;
  return Json{{"name", monitor->name ? Json(*monitor->name) : Json()},
              {"position", position(monitor->area)},
              {"size", size(monitor->area)},
              {"workArea",
               {{"position", position(monitor->work_area)}, {"size", size(monitor->work_area)}}},
              {"scaleFactor", monitor->scale_factor}};
}

// How long a query may wait for the main loop.
constexpr std::chrono::seconds kDisplayAnswerLimit{10};

using DisplayQuery = std::function<Answer(Displays&)>;

// Runs the query on the main loop, which owns the display.
Answer on_display(App& app, DisplayQuery query) {
  // Two kinds of failure meet here: the outer result fails when the main loop gives no answer,
  // while a query's own failure arrives as a rejection inside the Answer and is passed on
  // unchanged.
  auto answer = call_on_main_loop<Answer>(
      app,
      [&app, query = std::move(query)](std::function<void(Answer)> reply) {
        reply(query(app.displays()));
      },
      kDisplayAnswerLimit);
  if (!answer) return reject(answer.error());
  return std::move(*answer);
}

// A query's monitor (or monitors) as the page's JSON.
template <class T>
Answer described(const Displays::Result<T>& found) {
  if (!found) return reject(found.error());
  // Decided at compile time, since `describe` takes one optional monitor and would not compile for
  // a list. No monitors gives an empty array, whereas a missing single monitor gives null.
  if constexpr (std::is_same_v<T, std::vector<Monitor>>) {
    Json list = Json::array();
    for (const Monitor& monitor : *found) list.push_back(describe(monitor));
    return resolve(std::move(list));
  } else {
    return resolve(describe(*found));
  }
}

Answer available_monitors(const Json&, CommandContext& context) {
  return on_display(context.app, [](Displays& displays) { return described(displays.monitors()); });
}

Answer primary_monitor(const Json&, CommandContext& context) {
  return on_display(context.app,
                    [](Displays& displays) { return described(displays.primary_monitor()); });
}

// Asks for the monitor of the main window, whichever window the call came from.
Answer current_monitor(const Json&, CommandContext& context) {
  return on_display(
      context.app, [](Displays& displays) { return described(displays.monitor_of_main_window()); });
}

Answer monitor_from_point(const Json& args, CommandContext& context) {
  auto x = required_arg<double>(args, "x");
  if (!x) return reject(x.error());
  auto y = required_arg<double>(args, "y");
  if (!y) return reject(y.error());
  // The conversion to int drops the fraction towards zero: 10.7 becomes 10 and -0.5 becomes 0. The
  // coordinates are captured by value because the query runs later on another stack.
  return on_display(context.app,
                    [x = static_cast<int>(*x), y = static_cast<int>(*y)](Displays& displays) {
                      return described(displays.monitor_at(x, y));
                    });
}

Answer cursor_position(const Json&, CommandContext& context) {
  // Builds its own JSON, as `described` handles monitors and not a point.
  return on_display(context.app, [](Displays& displays) -> Answer {
    const auto pointer = displays.pointer_position();
    if (!pointer) return reject(pointer.error());
    return resolve(Json{{"x", pointer->x}, {"y", pointer->y}});
  });
}

}  // namespace

// The names are those the page calls; the window plugin appends this list to its own commands.
std::vector<PluginCommand> window_monitor_commands() {
  return {
      {"available_monitors", available_monitors},
      {"primary_monitor", primary_monitor},
      {"current_monitor", current_monitor},
      {"monitor_from_point", monitor_from_point},
      {"cursor_position", cursor_position},
  };
}

}  // namespace vv
