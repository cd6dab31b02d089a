/*
 * Turns a checked launch plan and the launch environment into the engine's configuration. The plan
 * supplies the folders, player, heap size, loader and extra arguments; the environment supplies
 * the platform, service addresses and processor time limit. Nothing is kept between calls.
 */
#include "commands/game_setup.hpp"

#include "minecraft/loader/fabric.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/loader/neoforge.hpp"
#include "minecraft/loader/quilt.hpp"

namespace vv::commands {
namespace {

// Gives the caller a new loader object that it owns, or null for LoaderKind::none; game_config_for
// stores the null in the configuration as it is.
std::unique_ptr<tarnwick::ModLoader> mod_loader_for(const PlannedLoader& loader) {
  switch (loader.kind) {
    case LoaderKind::fabric: return std::make_unique<tarnwick::Fabric>(loader.version);
    case LoaderKind::quilt: return std::make_unique<tarnwick::Quilt>(loader.version);
    case LoaderKind::forge: return std::make_unique<tarnwick::Forge>(loader.version);
    case LoaderKind::neoforge: return std::make_unique<tarnwick::NeoForge>(loader.version);
    case LoaderKind::none: break;
  }
  return nullptr;
}

}  // namespace

std::vector<std::string> extra_game_arguments(const LaunchPlan& plan) {
  std::vector<std::string> arguments;
  if (plan.direct_connect) {
    const std::string port = std::to_string(plan.port);
    // For "1.20.1" the minor version is 20, so address and port travel as one argument. "1.19.4"
    // gives 19 and takes the older pair, and so does a version whose minor part could not be read.
    if (plan.minor_version && *plan.minor_version > 19) {
      arguments.insert(arguments.end(), {"--quickPlayMultiplayer", plan.ip + ":" + port});
    } else {
      arguments.insert(arguments.end(), {"--server", plan.ip, "--port", port});
    }
  }
  if (plan.fullscreen) arguments.emplace_back("--fullscreen");
  return arguments;
}

tarnwick::GameConfig game_config_for(const LaunchPlan& plan, tarnwick::http::Client& client,
                                     const LaunchEnvironment& environment) {
  tarnwick::GameConfig config;
  config.game_dir = plan.data_dir;
  config.game_version = plan.game_version;
  config.custom_args = extra_game_arguments(plan);
  config.authentication.value = tarnwick::OfflineAccount{plan.username, std::nullopt};
  config.profile_dir = tarnwick::ProfileDir{plan.profile, plan.profiles_dir};
  config.max_memory = tarnwick::MemorySize{tarnwick::Megabytes{plan.heap_megabytes}};
  config.loader = mod_loader_for(plan.loader);
  // Makes the configuration a co-owner of the client, so the client must already be held by a
  // shared_ptr when this runs.
  config.http_client = client.shared_from_this();
  config.platform = environment.platform;
  config.endpoints = environment.endpoints;
  config.processor_time_limit = environment.processor_time_limit;
  return config;
}

}  // namespace vv::commands
