#pragma once

#include <chrono>

#include "lib/plugins/plugin.hpp"

namespace vv {

// The Discord presence plugin: start {clientId}, stop, is_running, set_activity {activity} (an
// object or its JSON text), clear_activity.
Plugin make_discord_plugin(std::chrono::milliseconds reconnect_delay = std::chrono::seconds(5));

}  // namespace vv
