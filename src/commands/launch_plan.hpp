#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "lib/launch_request/config.hpp"

namespace vv::commands {

// What happens once the game has started (`after`, compared exactly): "minimize" hides the
// window, "close" ends the launcher, any other text does nothing.
enum class AfterLaunch { keep, minimize, close };

// The mod loader that the request's loader type names (compared exactly); `none` for any other
// text: the game runs without a mod loader.
enum class LoaderKind { none, fabric, quilt, forge, neoforge };

struct PlannedLoader {
  LoaderKind kind = LoaderKind::none;
  std::string version;
};

// The launch request read once into what the launch uses; nothing after the reading derives a
// value of the request again.
struct LaunchPlan {
  std::string profile;                // a plain folder name
  std::filesystem::path data_dir;     // `gameDir`, absolute
  std::filesystem::path profiles_dir; // <data_dir>/profiles
  std::filesystem::path profile_dir;  // <profiles_dir>/<profile>: synchronised, and the game's own
  std::string username;
  std::string game_version;            // the `version` of `minecraft`
  std::optional<std::uint16_t> minor_version;  // its second piece, when it reads as a number
  PlannedLoader loader;
  std::vector<std::string> exclude;  // path prefixes the clean-up keeps, relative to the profile
  std::uint64_t heap_megabytes = 0;
  bool direct_connect = false;
  std::string ip;
  std::uint32_t port = 0;  // 1 to 65535 with `direct_connect`
  bool fullscreen = false;
  AfterLaunch after = AfterLaunch::keep;
  std::vector<OptionalMod> optional_mods;
};

// The plan of a launch request, or its refusal, General with the text of the first check that
// fails, in this order:
//   the game version has fewer than two "."-separated pieces: "Invalid minecraft version format"
//   `profile` is no plain folder name:                        "Invalid profile name"
//   `memory` is 0 or its megabytes overflow:                  "Invalid memory size"
//   `port` outside 1 to 65535 with `directConnect`:           "Invalid server port"
//   `gameDir` empty or relative:                              "Invalid game directory"
//   `username` longer than 1024 bytes:                        "Invalid user name"
AppResult<LaunchPlan> plan_launch(Config cfg);

// The game version cut at every ".", empty pieces kept ("1." gives "1" and "").
std::vector<std::string> version_pieces(std::string_view version);

// An optional "+", then one or more ASCII digits and nothing else, at most 65535.
std::optional<std::uint16_t> read_u16(std::string_view text);

// Whether `profile` names one folder directly inside the profiles folder: a plain name (not
// empty, not "." or "..", no "/", "\" or NUL) without a drive prefix such as "C:".
bool is_plain_folder_name(std::string_view profile);

}  // namespace vv::commands
