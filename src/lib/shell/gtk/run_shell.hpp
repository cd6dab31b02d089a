#pragma once

#include <expected>
#include <functional>
#include <string>

#include "lib/startup/app_context.hpp"
#include "lib/shell/setup.hpp"

namespace vv {

struct ShellOptions {
  bool automation = false;  // a WebDriver session may drive the window `main`
};

using SetupStep = std::function<std::expected<void, std::string>(ShellSetup&)>;

// Runs the desktop application: creates the context's windows, calls `setup` once the event loop
// is ready and serves events until the application exits. Returns the exit code: 0 when the last
// window is closed, the code given to App::exit, 101 when the setup step fails.
int run_shell(AppContext context, ShellOptions options, SetupStep setup);

}  // namespace vv
