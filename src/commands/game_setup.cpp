#include "commands/game_setup.hpp"

#include "helpers/plain_name.hpp"
#include "minecraft/loader/loader_factory.hpp"

namespace vv::commands {

std::vector<std::string> version_pieces(std::string_view version) {
  std::vector<std::string> pieces;
  for (;;) {
    const auto dot = version.find('.');
    pieces.emplace_back(version.substr(0, dot));
    if (dot == std::string_view::npos) return pieces;
    version.remove_prefix(dot + 1);
  }
}

std::optional<std::uint16_t> read_u16(std::string_view text) {
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
    if (value > 65535) return std::nullopt;
  }
  return static_cast<std::uint16_t>(value);
}

bool is_plain_folder_name(std::string_view profile) {
  const bool drive_prefix = profile.size() >= 2 && profile[1] == ':' &&
                            ((profile[0] >= 'A' && profile[0] <= 'Z') || (profile[0] >= 'a' && profile[0] <= 'z'));
  return is_plain_file_name(profile) && !drive_prefix;
}

std::vector<std::string> extra_game_arguments(const Config& cfg, std::string_view second_version_piece) {
  std::vector<std::string> arguments;
  if (cfg.direct_connect) {
    const std::string port = std::to_string(cfg.port);
    const auto minor = read_u16(second_version_piece);
    if (minor && *minor > 19) {
      arguments.insert(arguments.end(), {"--quickPlayMultiplayer", cfg.ip + ":" + port});
    } else {
      arguments.insert(arguments.end(), {"--server", cfg.ip, "--port", port});
    }
  }
  if (cfg.fullscreen) arguments.emplace_back("--fullscreen");
  return arguments;
}

tarnwick::GameConfig game_config_for(const Config& cfg, std::shared_ptr<tarnwick::http::Client> client,
                                     const LaunchEnvironment& environment) {
  const std::filesystem::path data_dir = cfg.game_dir;
  const auto pieces = version_pieces(cfg.minecraft.version);

  tarnwick::GameConfig config;
  config.game_dir = data_dir;
  config.game_version = cfg.minecraft.version;
  config.custom_args = extra_game_arguments(cfg, pieces.size() > 1 ? pieces[1] : std::string_view());
  config.authentication.value = tarnwick::OfflineAccount{cfg.username, std::nullopt};
  config.profile_dir = tarnwick::ProfileDir{cfg.profile, data_dir / "profiles"};
  config.max_memory = tarnwick::MemorySize{tarnwick::Megabytes{cfg.memory * 512}};
  config.loader = tarnwick::make_mod_loader(cfg.minecraft.loader.type, cfg.minecraft.loader.version);
  config.http_client = std::move(client);
  config.platform = environment.platform;
  config.endpoints = environment.endpoints;
  config.processor_time_limit = environment.processor_time_limit;
  return config;
}

}  // namespace vv::commands
