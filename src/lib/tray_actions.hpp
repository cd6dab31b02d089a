#pragma once

#include <string>

#include "lib/shell/app.hpp"

namespace vv {

// The tray menu's handler, on the main loop: `id` is "quit" or "close_game".
void handle_tray_menu_event(App& app, std::string id);

}  // namespace vv
