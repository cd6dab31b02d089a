/*
 * Derives the paths, names and arguments of an installation from its configuration. The version
 * name is resolved first and then names the version folder and both files in it, so the three
 * agree as long as the configuration does not change between calls. Names taken from the
 * configuration are joined with safe_join, while the fixed folder names are appended directly.
 */
#include "minecraft/config.hpp"

#include "util/safe_path.hpp"

namespace tarnwick {

const std::string& AuthMethod::username() const {
  // The reference points into the variant, so it holds only while this object lives and its value
  // is not replaced.
  return std::visit([](const auto& account) -> const std::string& { return account.username; }, value);
}

std::string MemorySize::text() const {
  if (const auto* megabytes = std::get_if<Megabytes>(&value)) return std::to_string(megabytes->count) + "M";
  // The variant has two alternatives, so whatever is not Megabytes is Gigabytes here.
  return std::to_string(std::get<Gigabytes>(value).count) + "G";
}

std::string resolve_version_name(const GameConfig& config) {
  if (config.version_name) return *config.version_name;
  // Game version "1.20.1" with loader version "0.15.7" gives "1.20.1-0.15.7".
  if (config.loader) return config.game_version + "-" + config.loader->loader_version();
  return config.game_version;
}

std::filesystem::path version_dir(const GameConfig& config) {
  return safe_join(config.game_dir / "versions", resolve_version_name(config));
}

std::filesystem::path client_jar_path(const GameConfig& config) {
  // The name appears twice: "1.20.1" gives versions/1.20.1/1.20.1.jar.
  return safe_join(version_dir(config), resolve_version_name(config) + ".jar");
}

std::filesystem::path version_json_path(const GameConfig& config) {
  return safe_join(version_dir(config), resolve_version_name(config) + ".json");
}

std::filesystem::path runtimes_dir(const GameConfig& config) {
  return config.runtime_dir ? *config.runtime_dir : config.game_dir / "runtimes";
}

std::filesystem::path java_executable_path(const GameConfig& config, std::string_view runtime_component) {
  return safe_join(runtimes_dir(config), runtime_component) / "bin" /
         std::filesystem::path(config.platform.java_executable);
}

std::filesystem::path working_dir(const GameConfig& config) {
  if (!config.profile_dir) return config.game_dir;
  return safe_join(config.profile_dir->root, config.profile_dir->name);
}

std::filesystem::path legacy_assets_dir(const GameConfig& config, LegacyAssets layout) {
  // This layout follows the working directory, so each profile gets its own copies, while the
  // virtual layout lies under game_dir and is shared by the profiles.
  if (layout == LegacyAssets::Resources) return working_dir(config) / "resources";
  return config.game_dir / "assets" / "virtual" / "legacy";
}

std::string max_memory_argument(const GameConfig& config) {
  return "-Xmx" + (config.max_memory ? config.max_memory->text() : std::string("2G"));
}

GameConfig copy_without_loader(const GameConfig& config) {
  return GameConfig{
      .game_dir = config.game_dir,
      .game_version = config.game_version,
      .custom_java_args = config.custom_java_args,
      .custom_args = config.custom_args,
      .authentication = config.authentication,
      .version_name = config.version_name,
      .profile_dir = config.profile_dir,
      .runtime_dir = config.runtime_dir,
      .max_memory = config.max_memory,
      .loader = nullptr,
      .http_client = config.http_client,
      .platform = config.platform,
      .endpoints = config.endpoints,
  };
}

}  // namespace tarnwick
