#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <tuple>
#include <vector>

#include "lib/json.hpp"
#include "lib/launch_request/value_reader.hpp"

namespace vv {

// The launch request: the argument `cfg` of the page command `launch`. Every field is required.

struct LoaderConfig {
  std::string type;  // "fabric", "quilt", "forge", "neoforge"; any other text: no mod loader
  std::string version;
};

struct MinecraftConfig {
  std::string version;
  LoaderConfig loader;
  std::vector<std::string> exclude;  // path prefixes the clean-up keeps, relative to the profile
};

struct OptionalMod {
  std::string file_name;  // in the profile's mods folder
  bool enabled = false;   // false: the file carries the suffix ".ignored"
};

struct Config {
  std::string title;
  std::string profile;
  std::string version;
  std::string username;
  std::string ip;
  std::uint32_t port = 0;
  bool direct_connect = false;
  MinecraftConfig minecraft;
  std::string game_dir;
  std::uint64_t memory = 0;  // units of 512 MB
  bool fullscreen = false;
  std::string after;  // "minimize", "close", anything else: nothing
  std::vector<OptionalMod> optional_mods;
};

// Reads the request from the page's parsed value (object or array form); the error is the
// reader's text, e.g. "missing field `title`".
std::expected<Config, std::string> read_config(const Json& value);

template <>
struct ValueSchema<LoaderConfig> {
  static constexpr std::string_view name = "LoaderConfig";
  static constexpr auto fields = std::tuple{
      value_field("type", &LoaderConfig::type),
      value_field("version", &LoaderConfig::version),
  };
};

template <>
struct ValueSchema<MinecraftConfig> {
  static constexpr std::string_view name = "MinecraftConfig";
  static constexpr auto fields = std::tuple{
      value_field("version", &MinecraftConfig::version),
      value_field("loader", &MinecraftConfig::loader),
      value_field("exclude", &MinecraftConfig::exclude),
  };
};

template <>
struct ValueSchema<OptionalMod> {
  static constexpr std::string_view name = "OptionalMod";
  static constexpr auto fields = std::tuple{
      value_field("fileName", &OptionalMod::file_name),
      value_field("enabled", &OptionalMod::enabled),
  };
};

template <>
struct ValueSchema<Config> {
  static constexpr std::string_view name = "Config";
  static constexpr auto fields = std::tuple{
      value_field("title", &Config::title),
      value_field("profile", &Config::profile),
      value_field("version", &Config::version),
      value_field("username", &Config::username),
      value_field("ip", &Config::ip),
      value_field("port", &Config::port),
      value_field("directConnect", &Config::direct_connect),
      value_field("minecraft", &Config::minecraft),
      value_field("gameDir", &Config::game_dir),
      value_field("memory", &Config::memory),
      value_field("fullscreen", &Config::fullscreen),
      value_field("after", &Config::after),
      value_field("optionalMods", &Config::optional_mods),
  };
};

}  // namespace vv
