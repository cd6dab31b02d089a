#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/shell/app.hpp"

namespace vv {

struct TrayMenuItem {
  std::string id;
  std::string text;
};

// Called on the main loop with the id of the tray menu item that was chosen.
using TrayMenuHandler = std::function<void(App& app, std::string id)>;

// What the setup step may do with the running shell; only valid during the setup step, on the
// main loop's thread.
class ShellSetup {
 public:
  virtual ~ShellSetup() = default;
  virtual App& app() = 0;
  // Registers the tray icon (a copy of the default window icon) with this menu, in order, every
  // item enabled and without accelerator. The icon stays until the program exits. Where no tray
  // host runs the icon simply is not shown.
  virtual std::expected<void, std::string> add_tray_icon(std::vector<TrayMenuItem> menu,
                                                         TrayMenuHandler handler) = 0;
};

}  // namespace vv
