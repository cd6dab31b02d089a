/*
 * Answers a tray menu choice with a log line naming its id.
 */
#include "lib/tray_actions.hpp"

#include "lib/log.hpp"

namespace vv {

void handle_tray_menu_event(App&, std::string id) { log::info(log::kMain, "Tray menu item " + id); }

}  // namespace vv
