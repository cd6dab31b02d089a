#pragma once

#include "lib/shell/shell.hpp"
#include "lib/startup/app_context.hpp"

namespace vv {

// The shell's part of the context: its identifier, windows and icon, and the web engine's
// storage and cache under the user's data folder, made here in folders of the user alone (the
// web engine makes its files there readable by all). A folder that cannot be made is logged; the
// web engine then makes it itself.
ShellConfig shell_config(const AppContext& context);

}  // namespace vv
