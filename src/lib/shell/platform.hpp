#pragma once

#include "lib/shell/shell.hpp"

namespace vv {

// The platform layer that the program's entry point builds and hands to start-up: the desktop
// shell (window, web view, bridge, tray, dialogs, displays) and the services beside it.
struct Platform {
  RunShell run_shell = nullptr;
  DesktopServices services;
};

}  // namespace vv
