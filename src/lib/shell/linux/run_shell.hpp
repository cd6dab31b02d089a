#pragma once

#include "lib/shell/shell.hpp"

namespace vv {

// The shell on GTK 3 and WebKitGTK (RunShell).
int run_shell(AppContext context, ShellOptions options, DesktopServices services, SetupStep setup);

}  // namespace vv
