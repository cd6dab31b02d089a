#pragma once

#include <string>

#include "commands/game_slot.hpp"
#include "lib/shell/app.hpp"

namespace vv {

// The tray menu's handler, on the main loop: `id` is "quit" or "close_game".
// "quit" records "Quitting launcher" and starts a task that kills and waits for the game, then
// exits with 0; any other id records "Closing game" and starts a task that kills the game.
// Returns at once.
void handle_tray_menu_event(App& app, std::string id);
// The same on `slot` (tests).
void handle_tray_menu_event_for_slot(App& app, std::string id, commands::GameSlot& slot);

}  // namespace vv
