// The setup step of the start-up (declared in startup.hpp), apart from `run` so that it can be
// exercised without the GTK shell.
#include "lib/base/log.hpp"
#include "lib/startup/startup.hpp"
#include "lib/tray/tray_actions.hpp"

namespace vv {

std::expected<void, std::string> setup_launcher(ShellSetup& shell) {
  log::info(log::kMain, "Setting up launcher");
  std::vector<TrayMenuItem> menu{
      {"quit", "Close launcher. (Game also closes)"},
      {"close_game", "Close game."},
  };
  if (auto tray = shell.add_tray_icon(std::move(menu), &handle_tray_menu_event); !tray) {
    return std::unexpected(tray.error());
  }
  log::info(log::kMain, "Launcher setup complete");
  return {};
}

}  // namespace vv
