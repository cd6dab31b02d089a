#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "lib/shell/credential_store.hpp"
#include "lib/shell/desktop.hpp"
#include "lib/shell/setup.hpp"
#include "lib/startup/app_context.hpp"

namespace vv {

struct ShellOptions {
  bool automation = false;  // a WebDriver session may drive the window `main`
};

// The desktop's services that need no window; the shell's App hands them out.
struct DesktopServices {
  std::shared_ptr<Desktop> desktop;
  std::shared_ptr<CredentialStore> credentials;
};

using SetupStep = std::function<std::expected<void, std::string>(ShellSetup&)>;

// The desktop shell as start-up sees it: runs the desktop application with `services`, creating
// the context's windows, calling `setup` once the event loop is ready and serving events until
// the application exits. Returns the exit code: 0 when the last window is closed, the code given
// to App::exit, 101 when the setup step fails.
using RunShell = int (*)(AppContext context, ShellOptions options, DesktopServices services,
                         SetupStep setup);

}  // namespace vv
