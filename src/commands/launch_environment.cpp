/*
 * Builds the launch environment from the settings: the launcher's address is copied as it is,
 * while the engine's addresses replace their defaults only where a setting is filled in.
 */
#include "commands/launch_environment.hpp"

namespace vv::commands {

LaunchEnvironment launch_environment(const Settings& settings) {
  LaunchEnvironment environment;
  environment.launcher_url = settings.launcher_url;
  tarnwick::Endpoints& endpoints = environment.endpoints;
  // Pairs each setting with the field it overrides. The right-hand pointers lead into the local
  // environment, so writing through them changes the returned value.
  const std::pair<const std::string*, std::string*> addresses[] = {
      {&settings.version_manifest_url, &endpoints.version_manifest_url},
      {&settings.java_runtime_index_url, &endpoints.java_runtime_list_url},
      {&settings.assets_base, &endpoints.asset_objects_base},
      {&settings.fabric_base, &endpoints.fabric_meta_base},
      {&settings.quilt_base, &endpoints.quilt_meta_base},
      {&settings.forge_maven, &endpoints.forge_maven_base},
      {&settings.neoforge_maven, &endpoints.neoforge_maven_base},
  };
  for (const auto& [setting, endpoint] : addresses) {
    if (!setting->empty()) *endpoint = *setting;
  }
  return environment;
}

}  // namespace vv::commands
