#pragma once

#include <vector>

#include "lib/plugins/plugin.hpp"

namespace vv {

// The window plugin's monitor and pointer queries, answered by App::displays on the main loop.
std::vector<PluginCommand> window_monitor_commands();

}  // namespace vv
