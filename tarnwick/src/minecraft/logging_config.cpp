/*
 * Plans the download of the logging configuration that a version document names, and builds the
 * JVM argument pointing at it. Both take the location from the same path function, so the argument
 * names the very file that the download is planned for.
 */
#include "minecraft/logging_config.hpp"

#include "minecraft/launch.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"

namespace tarnwick {

std::filesystem::path logging_config_path(const GameConfig& config, const LoggingClient& client) {
  return safe_join(config.game_dir / "assets" / "log_configs", client.file.id);
}

std::optional<DownloadCandidate> logging_config_candidate(const VersionMeta& meta, const GameConfig& config) {
  if (!meta.logging) return std::nullopt;
  const AssetIndex& file = meta.logging->client.file;
  // Converting a negative size to unsigned would give a huge number, so anything not above 0
  // becomes 0.
  return DownloadCandidate{file.sha1,
                           file.url,
                           logging_config_path(config, meta.logging->client),
                           http::DownloadKind::asset(false, false),
                           file.size > 0 ? static_cast<std::uint64_t>(file.size) : 0};
}

std::optional<std::string> logging_argument(const VersionMeta& meta, const GameConfig& config) {
  if (!meta.logging) return std::nullopt;
  const LoggingClient& client = meta.logging->client;
  const PlaceholderTable path{{"path", path_text(logging_config_path(config, client))}};
  return substitute_placeholders(path, client.argument);
}

}  // namespace tarnwick
