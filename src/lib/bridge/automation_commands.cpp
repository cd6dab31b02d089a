/*
 * Answers three test commands from the page when the automation macro is defined, and otherwise
 * claims nothing. A call is first checked for prefix, origin and name; once accepted, it moves
 * into a task on the lane "automation", so these calls are answered one at a time in the order
 * they came.
 */
#include "lib/bridge/automation_commands.hpp"

#include "lib/base/tasks.hpp"

namespace vv {

#ifdef VOVIVEREVU_AUTOMATION
namespace {

Json window_state_json(const Window::State& state) {
  return Json{{"visible", state.visible},
              {"focused", state.focused},
              {"maximized", state.maximized},
              {"minimized", state.minimized},
              {"fullscreen", state.fullscreen},
              {"decorated", state.decorated},
              {"resizable", state.resizable},
              {"x", state.x},
              {"y", state.y},
              {"width", state.width},
              {"height", state.height},
              {"scaleFactor", state.scale_factor},
              {"title", state.title}};
}

}  // namespace

bool automation_command(Invocation& invocation, App& app) {
  const CallOrigin& origin = invocation.origin;
  if (!invocation.command.starts_with("automation_") || !origin.top_frame || !origin.local)
    return false;
  // Copied because the invocation itself moves into the task below, while the task still picks its
  // branch by name.
  const std::string command = invocation.command;
  if (command != "automation_echo" && command != "automation_emit" &&
      command != "automation_window_state")
    return false;
  // From here `origin` refers into a moved-from invocation. On the paths above that return false
  // the invocation is untouched, so the caller can still route it.
  tasks().post("automation", [invocation = std::move(invocation), command, &app](std::stop_token) mutable {
    if (command == "automation_echo") {
      invocation.answer(invocation.args);
    } else if (command == "automation_emit") {
      app.emit(invocation.args.value("event", std::string()),
               invocation.args.value("payload", Json()));
      invocation.answer(Json());
    } else {
      auto window = app.window("main");
      // Without a window `main` the answer is null.
      invocation.answer(window ? window_state_json(window->state()) : Json());
    }
  });
  return true;
}
#else
bool automation_command(Invocation&, App&) { return false; }
#endif

}  // namespace vv
