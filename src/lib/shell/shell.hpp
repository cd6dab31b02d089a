#pragma once

#include <expected>
#include <functional>
#include <string>

#include "lib/shell/setup.hpp"
#include "lib/startup/app_context.hpp"

namespace vv {

struct ShellOptions {
  bool automation = false;  // a WebDriver session may drive the window `main`
};

using SetupStep = std::function<std::expected<void, std::string>(ShellSetup&)>;

// The desktop shell as start-up sees it: runs the desktop application, creating the context's
// windows, calling `setup` once the event loop is ready and serving events until the application
// exits. Returns the exit code: 0 when the last window is closed, the code given to App::exit,
// 101 when the setup step fails. The program's entry point hands the platform's shell in.
using RunShell = int (*)(AppContext context, ShellOptions options, SetupStep setup);

}  // namespace vv
