#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "minecraft/config.hpp"
#include "minecraft/download_planning.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The game client's logging configuration that a version document names (`logging.client`):
// the publisher's file that keeps the game's logging library from acting on what it logs.

// Its file: `game_dir`/assets/log_configs/<file id>, the id confined to that folder.
std::filesystem::path logging_config_path(const GameConfig& config, const LoggingClient& client);

// The file as one more file of the version (checked and fetched like the others), or nothing for
// a document without `logging`.
std::optional<DownloadCandidate> logging_config_candidate(const VersionMeta& meta, const GameConfig& config);

// The JVM argument that hands the file to the game: the document's `argument` with every
// "${path}" replaced by the file's path. Nothing for a document without `logging`.
std::optional<std::string> logging_argument(const VersionMeta& meta, const GameConfig& config);

}  // namespace tarnwick
