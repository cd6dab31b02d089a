#pragma once

#include "commands/game_slot.hpp"
#include "lib/shell/app.hpp"

namespace vv {

// The tray's two tasks; each blocks until done, so the tray handler runs them as tasks.

// Stops any launch from starting a game, kills and waits for the game in the slot, then asks
// the application to exit with 0.
void quit_launcher_and_game(App& app, commands::GameSlot& slot = commands::game_process());

// Kills and waits for the game in the slot; the launcher keeps running. A window `main` that a
// launch hid is shown and focused again, as the game's own end would.
void close_running_game(App& app, commands::GameSlot& slot = commands::game_process());

}  // namespace vv
