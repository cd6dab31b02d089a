#pragma once

#include <expected>
#include <string>

#include "lib/shell/platform.hpp"
#include "lib/shell/setup.hpp"

namespace vv {

// The program: sets up the log, builds the compiled context and the shared HTTP client, runs
// the window's event loop and ends the process with the application's exit code (0 window closed
// or tray quit, 1 after a launch with "close", 101 when the context cannot be built). `platform`
// is the desktop's layer that the program's entry point built. Does not return.
[[noreturn]] void run(int argc, char** argv, Platform platform);

// The setup step, once the event loop is ready and the window `main` exists: the tray icon with
// its menu.
std::expected<void, std::string> setup_launcher(ShellSetup& shell);

}  // namespace vv
