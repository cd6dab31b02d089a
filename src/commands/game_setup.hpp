#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "commands/launch_environment.hpp"
#include "lib/launch_request/config.hpp"
#include "minecraft/config.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv::commands {

// The game version cut at every ".", empty pieces kept ("1." gives "1" and "").
std::vector<std::string> version_pieces(std::string_view version);

// An optional "+", then one or more ASCII digits and nothing else, at most 65535.
std::optional<std::uint16_t> read_u16(std::string_view text);

// Whether `profile` names one folder directly inside the profiles folder: a plain name (not
// empty, not "." or "..", no "/", "\" or NUL) without a drive prefix such as "C:".
bool is_plain_folder_name(std::string_view profile);

// The game's extra arguments: with `directConnect`, quick play ("--quickPlayMultiplayer",
// "ip:port") when the second version piece reads as a number above 19, else "--server", ip,
// "--port", port; then "--fullscreen" when asked for.
std::vector<std::string> extra_game_arguments(const Config& cfg, std::string_view second_version_piece);

// The engine's configuration for the request: the data folder, the profile folder under
// <gameDir>/profiles, the offline player, memory × 512 megabytes, the mod loader of the loader
// type, the extra arguments, the shared client, and the environment's platform and services.
tarnwick::GameConfig game_config_for(const Config& cfg, std::shared_ptr<tarnwick::http::Client> client,
                                     const LaunchEnvironment& environment);

}  // namespace vv::commands
