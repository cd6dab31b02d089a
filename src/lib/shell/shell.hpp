#pragma once

#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "lib/base/default_icon.hpp"
#include "lib/shell/credential_store.hpp"
#include "lib/shell/desktop.hpp"
#include "lib/shell/page.hpp"
#include "lib/shell/setup.hpp"
#include "lib/shell/window_config.hpp"

namespace vv {

// What the shell is built with.
struct ShellConfig {
  std::string identifier;  // the application's identifier (the tray icon's)
  std::vector<WindowConfig> windows;
  IconImage icon;  // the windows' and the tray's
  // The web engine's storage and cache, made beforehand for this user alone.
  std::filesystem::path web_data_folder;
  std::filesystem::path web_cache_folder;
};

struct ShellOptions {
  bool automation = false;  // a WebDriver session may drive the window `main`
};

// The desktop's services that need no window; the shell's App hands them out.
struct DesktopServices {
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<CredentialStore> credentials;
};

using SetupStep = std::function<std::expected<void, std::string>(ShellSetup&)>;

// The desktop shell as start-up sees it: runs the desktop application with `services`, serving
// the page with the handlers `page` makes, creating the configured windows, calling `setup` once
// the event loop is ready and serving events until the application exits. Returns the exit
// code: 0 when the last window is closed, the code given to App::exit, 101 when the setup step
// fails.
using RunShell = int (*)(ShellConfig config, ShellOptions options, DesktopServices services,
                         MakePageHandlers page, SetupStep setup);

}  // namespace vv
