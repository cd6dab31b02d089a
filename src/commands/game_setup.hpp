#pragma once

#include <memory>
#include <string>
#include <vector>

#include "commands/launch_environment.hpp"
#include "commands/launch_plan.hpp"
#include "minecraft/config.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv::commands {

// The game's extra arguments: with `direct_connect`, quick play ("--quickPlayMultiplayer",
// "ip:port") when the minor version is above 19, else "--server", ip, "--port", port; then
// "--fullscreen" when asked for.
std::vector<std::string> extra_game_arguments(const LaunchPlan& plan);

// The engine's configuration for the plan: the data folder, the profile folder under
// <gameDir>/profiles, the offline player, the heap, the mod loader, the extra arguments, the
// shared client, and the environment's platform and services.
tarnwick::GameConfig game_config_for(const LaunchPlan& plan, tarnwick::http::Client& client,
                                     const LaunchEnvironment& environment);

}  // namespace vv::commands
