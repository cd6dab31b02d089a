/*
 * Builds the window plugin's command table from small adapters. `on_window` finds the calling
 * window and runs an action on it; `request` wraps a Window method without arguments or result,
 * and `query` wraps a read of the window's state. The monitor commands are appended at the end and
 * do not pass through these adapters.
 */
#include <functional>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "lib/plugins/window_monitors.hpp"

namespace vv {
namespace {

using WindowAction = std::function<Answer(Window&, const Json& args)>;

// A command on the calling window.
CommandHandler on_window(WindowAction action) {
  return [action = std::move(action)](const Json& args, CommandContext& context) -> Answer {
    // The window is looked up by the caller's label at each call, not when the table is built, so
    // a window that has gone gives a rejection. The arguments have no say in which window is used.
    // The shared pointer keeps the window object alive until the action returns.
    const auto window = context.app.window(context.origin.window_label);
    if (!window) return reject("window not found: " + context.origin.window_label);
    return action(*window, args);
  };
}

// The wrapped methods return void, so the answer tells the page that the call was made, not
// whether the window changed. It fits methods without parameters; one that needs an argument goes
// through `on_window` directly, as `set_fullscreen` does.
CommandHandler request(void (Window::*method)()) {
  return on_window([method](Window& window, const Json&) {
    (window.*method)();
    return resolve();
  });
}

// `read` picks one part of the state, which is fetched anew for each call.
CommandHandler query(std::function<Json(const Window::State&)> read) {
  return on_window([read = std::move(read)](Window& window, const Json&) { return resolve(read(window.state())); });
}

// Sets the given state instead of toggling it, so repeating a call with the same `value` asks for
// the same result. A missing or unsuitable `value` is rejected before the window is touched.
Answer set_fullscreen(Window& window, const Json& args) {
  auto value = required_arg<bool>(args, "value");
  if (!value) return reject(value.error());
  window.set_fullscreen(*value);
  return resolve();
}

}  // namespace

// Positions and sizes are in logical pixels.
Plugin make_window_plugin() {
  using S = Window::State;
  Plugin plugin{
      "window",
      {
          {"get_all_windows", on_window([](Window& window, const Json&) { return resolve(Json::array({window.label()})); })},
          {"inner_position", query([](const S& s) { return Json{{"x", s.x}, {"y", s.y}}; })},
          {"outer_position", query([](const S& s) { return Json{{"x", s.x}, {"y", s.y}}; })},
          {"inner_size", query([](const S& s) { return Json{{"width", s.width}, {"height", s.height}}; })},
          {"outer_size", query([](const S& s) { return Json{{"width", s.outer_width}, {"height", s.outer_height}}; })},
          {"is_closable", query([](const S& s) { return Json(s.closable); })},
          {"is_decorated", query([](const S& s) { return Json(s.decorated); })},
          {"is_enabled", query([](const S& s) { return Json(s.enabled); })},
          {"is_focused", query([](const S& s) { return Json(s.focused); })},
          {"is_fullscreen", query([](const S& s) { return Json(s.fullscreen); })},
          {"is_maximizable", query([](const S& s) { return Json(s.maximizable); })},
          {"is_maximized", query([](const S& s) { return Json(s.maximized); })},
          {"is_minimizable", query([](const S& s) { return Json(s.minimizable); })},
          {"is_minimized", query([](const S& s) { return Json(s.minimized); })},
          {"is_resizable", query([](const S& s) { return Json(s.resizable); })},
          {"is_visible", query([](const S& s) { return Json(s.visible); })},
          {"scale_factor", query([](const S& s) { return Json(s.scale_factor); })},
          {"theme", query([](const S& s) { return s.theme.empty() ? Json() : Json(s.theme); })},
          {"title", query([](const S& s) { return Json(s.title); })},
          // The drag region's double click.
          {"internal_toggle_maximize", request(&Window::toggle_maximize)},
          {"close", request(&Window::close)},
          {"minimize", request(&Window::minimize)},
          {"set_fullscreen", on_window(set_fullscreen)},
          {"start_dragging", request(&Window::start_dragging)},
          {"toggle_maximize", request(&Window::toggle_maximize)},
      }};
  // The returned list is a temporary that lives until the loop ends, so its commands can be moved
  // out.
  for (PluginCommand& command : window_monitor_commands()) plugin.commands.push_back(std::move(command));
  return plugin;
}

}  // namespace vv
