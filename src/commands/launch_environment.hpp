#pragma once

#include <chrono>
#include <string>

#include "http/downloader.hpp"
#include "lib/base/settings.hpp"
#include "minecraft/config.hpp"
#include "platform.hpp"

namespace vv::commands {

// Where a launch finds its services and which machine it installs for: the program uses the
// compiled settings and the host; test tools give loopback servers.
struct LaunchEnvironment {
  std::string launcher_url;            // the launcher server's base (".../www")
  tarnwick::Endpoints endpoints{};     // the engine's and the mod loaders' services
  tarnwick::Platform platform = tarnwick::Platform::host();
  tarnwick::http::DownloadOptions download_options{};
  std::chrono::milliseconds processor_time_limit = tarnwick::kProcessorTimeLimit;
  std::chrono::milliseconds supervision_period = std::chrono::seconds(1);  // how often the game is looked at
};

// The settings' addresses; an empty engine address keeps the engine's own default.
LaunchEnvironment launch_environment(const Settings& settings);

}  // namespace vv::commands
