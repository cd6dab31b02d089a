#pragma once

#include "error/app_error.hpp"
#include "lib/launch_request/config.hpp"

namespace vv::commands {

// The checks of a launch request before anything is installed, in this order, each failing
// with General and its text:
//   the game version has fewer than two "."-separated pieces: "Invalid minecraft version format"
//   `profile` is no plain folder name:                        "Invalid profile name"
//   `memory` is 0 or its megabytes overflow:                  "Invalid memory size"
//   `port` outside 1 to 65535 with `directConnect`:           "Invalid server port"
//   `gameDir` empty or relative:                              "Invalid game directory"
//   `username` longer than 1024 bytes:                        "Invalid user name"
AppResult<> check_request(const Config& cfg);

}  // namespace vv::commands
