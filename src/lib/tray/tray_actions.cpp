/*
 * Turns a tray menu choice into a task on the shared queue, so the main loop doesn't wait while
 * the game is stopped.
 */
#include "lib/tray/tray_actions.hpp"

#include "lib/base/log.hpp"
#include "lib/base/tasks.hpp"
#include "lib/tray/tray_tasks.hpp"

namespace vv {

void handle_tray_menu_event(App& app, std::string id) {
  handle_tray_menu_event_for_slot(app, std::move(id), commands::game_process());
}

void handle_tray_menu_event_for_slot(App& app, std::string id, commands::GameSlot& slot) {
  if (id == "quit") {
    log::info(log::kMain, "Quitting launcher");
    // Both references are used after this function returns, so `app` and `slot` must outlive the
    // task.
    tasks().post("tray", [&app, &slot](std::stop_token) { quit_launcher_and_game(app, slot); });
  } else {
    log::info(log::kMain, "Closing game");
    tasks().post("tray", [&app, &slot](std::stop_token) { close_running_game(app, slot); });
  }
}

}  // namespace vv
