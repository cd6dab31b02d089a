#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/game_process.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "platform.hpp"

namespace tarnwick {

// Placeholder names (the text between "${" and "}") and their values for one launch.
using PlaceholderTable = std::map<std::string, std::string, std::less<>>;

// The text an offline account passes as its access token.
inline constexpr std::string_view kOfflineAccessToken = "token";

// A fresh random version-4 UUID in lower-case hyphenated form.
std::string random_uuid_v4();

// The class-path entry of a library: its artifact path below `libraries_dir` (an absolute path
// is kept only when it lies inside that folder), or nothing for a library that is skipped, has
// natives, lacks an artifact path or is ruled out on `platform`.
std::optional<std::string> classpath_entry(const Library& library, const std::filesystem::path& libraries_dir,
                                           const Platform& platform);

// The entries of the document's libraries, then the client jar, joined with the platform's
// separator.
std::string launch_classpath(const GameConfig& config, const VersionMeta& meta);

// Every placeholder of the game's command line; `${game_assets}` names the folder of
// `legacy_assets`. An offline account without a UUID gets a new random one on each call.
PlaceholderTable placeholder_table(const GameConfig& config, const VersionMeta& meta,
                                   LegacyAssets legacy_assets = LegacyAssets::Virtual);

// `argument` with every "${name}" of the table replaced by its value, in one pass from the left:
// inserted values are never scanned again, and unknown placeholders stay as they are.
std::string substitute_placeholders(const PlaceholderTable& table, std::string_view argument);

// The game's arguments after the program: heap, JVM entries, the logging configuration's
// argument (for a document with `logging`), custom JVM arguments, main class,
// game entries, custom game arguments (the legacy `minecraftArguments` form for a document
// without `arguments`).
std::vector<std::string> launch_arguments(const GameConfig& config, const VersionMeta& meta,
                                          const PlaceholderTable& table);

// Starts the installed version from its stored document; returns once the game has started.
// `IO`/`Json` when the document cannot be read, `IO` when the game cannot be started or the data
// folder's path holds the class path separator (`check_data_folder`).
Result<GameProcess> launch_game(const GameConfig& config, const Emitter* emitter = nullptr);

}  // namespace tarnwick
