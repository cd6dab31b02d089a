#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "minecraft/loader/mod_loader.hpp"
#include "platform.hpp"

namespace tarnwick::http {
class Client;
}

namespace tarnwick {

struct OfflineAccount {
  std::string username{};
  std::optional<std::string> uuid{};  // a new random one per launch when absent
};

struct MicrosoftAccount {
  std::string username{};
  std::string xuid{};
  std::string uuid{};
  std::string access_token{};  // a secret: never logged or shown
};

// The player's identity on the game's command line.
struct AuthMethod {
  using Offline = OfflineAccount;
  using Microsoft = MicrosoftAccount;

  std::variant<Offline, Microsoft> value{};

  const std::string& username() const;
};

struct Megabytes {
  std::uint64_t count{};
};

struct Gigabytes {
  std::uint16_t count{};
};

// An amount of memory as the JVM's size options write it.
struct MemorySize {
  using Megabytes = tarnwick::Megabytes;
  using Gigabytes = tarnwick::Gigabytes;

  std::variant<Megabytes, Gigabytes> value{};

  // "4096M", "4G": the count unchecked, then the unit.
  std::string text() const;
};

// The game's working directory `root`/`name`.
struct ProfileDir {
  std::string name{};
  std::filesystem::path root{};
};

// The outside services the engine and the mod loaders talk to.
struct Endpoints {
  std::string version_manifest_url = "https://piston-meta.mojang.com/mc/game/version_manifest_v2.json";
  std::string java_runtime_list_url =
      "https://piston-meta.mojang.com/v1/products/java-runtime/2ec0cc96c44e5a76b9c8b7c39df7210883d12871/all.json";
  std::string asset_objects_base = "https://resources.download.minecraft.net";
  std::string fabric_meta_base = "https://meta.fabricmc.net/";
  std::string quilt_meta_base = "https://meta.quiltmc.org/";
  std::string forge_maven_base = "https://maven.minecraftforge.net/";
  std::string neoforge_maven_base = "https://maven.neoforged.net/releases/";
};

// The longest run of one installer processor; a real one takes a few minutes.
inline constexpr std::chrono::minutes kProcessorTimeLimit{30};

// What to install and launch, and where. Built whole by the caller; the engine only reads it.
struct GameConfig {
  std::filesystem::path game_dir{};              // the data folder
  std::string game_version{};                    // id in the version manifest
  std::vector<std::string> custom_java_args{};   // after the document's JVM arguments
  std::vector<std::string> custom_args{};        // after the document's game arguments
  AuthMethod authentication{};
  std::optional<std::string> version_name{};     // derived by `resolve_version_name` when absent
  std::optional<ProfileDir> profile_dir{};       // the game runs in `game_dir` when absent
  std::optional<std::filesystem::path> runtime_dir{};  // `game_dir`/runtimes when absent
  std::optional<MemorySize> max_memory{};        // 2 gigabytes when absent
  std::unique_ptr<ModLoader> loader{};           // vanilla when absent
  // Every request's client, shared by every copy. The caller sets it (the launcher its shared
  // client); nothing makes one in its place, and `install_game` refuses a config without one.
  std::shared_ptr<http::Client> http_client{};
  Platform platform = Platform::host();
  Endpoints endpoints{};
  std::chrono::milliseconds processor_time_limit = kProcessorTimeLimit;
};

// `version_name` unchanged when present; else `game_version`-`loader_version()` with a loader,
// else `game_version`.
std::string resolve_version_name(const GameConfig& config);

// `game_dir`/versions/<name>, and the version's jar and document in it.
std::filesystem::path version_dir(const GameConfig& config);
std::filesystem::path client_jar_path(const GameConfig& config);
std::filesystem::path version_json_path(const GameConfig& config);

// `runtime_dir` unchanged when present, else `game_dir`/runtimes.
std::filesystem::path runtimes_dir(const GameConfig& config);

// <runtimes>/<component>/bin/<the platform's Java executable>; an empty component (a document
// without a Java version) leaves the component folder out.
std::filesystem::path java_executable_path(const GameConfig& config, std::string_view runtime_component);

// The game's working directory: `profile_dir`'s root/name, or `game_dir`.
std::filesystem::path working_dir(const GameConfig& config);

// Where an old game version reads the asset objects under their names.
enum class LegacyAssets {
  Virtual,    // `game_dir`/assets/virtual/legacy
  Resources,  // `resources` in the game's working directory
};

// The folder of the named copies of the asset objects, which `${game_assets}` names.
std::filesystem::path legacy_assets_dir(const GameConfig& config, LegacyAssets layout);

// "-Xmx" and the maximum heap's text form; "-Xmx2G" when `max_memory` is absent.
std::string max_memory_argument(const GameConfig& config);

// An independent copy of every field except `loader`, which is absent; `http_client` is the same
// shared client.
GameConfig copy_without_loader(const GameConfig& config);

}  // namespace tarnwick
