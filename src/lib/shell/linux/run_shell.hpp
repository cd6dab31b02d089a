#pragma once

#include "lib/shell/shell.hpp"

namespace vv {

// The shell on GTK 3 and WebKitGTK (RunShell).
int run_shell(ShellConfig config, ShellOptions options, DesktopServices services,
              MakePageHandlers page, SetupStep setup);

}  // namespace vv
