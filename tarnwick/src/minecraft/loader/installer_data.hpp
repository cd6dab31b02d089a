#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "error.hpp"
#include "minecraft/loader/forge_installer_archive.hpp"
#include "minecraft/metadata/processors.hpp"

namespace tarnwick {

using DataMap = std::map<std::string, Data>;

// The group of the coordinates that unpacked installer data files are stored under.
inline constexpr std::string_view kDataFileGroup = "tarnwick";

// The coordinate of a data file unpacked from the archive entry `entry_name`:
// <group>:<extracts artifact>:<game version>:<stem>@<extension>, where the stem is the file name
// up to its first "." and the extension the part after its last "." (the whole name for both
// when it has no ".").
std::string data_file_coordinate(const InstallerRepository& repository,
                                 std::string_view game_version, std::string_view entry_name);

// Unpacks every data file of `data` (a `client` value "/<archive entry>") below `libraries` at
// the maven path of its coordinate and replaces the value by "[<coordinate>]". Other values stay.
// The first entry that cannot be unpacked fails with the archive helpers' error.
Result<> extract_data_files(const InstallerRepository& repository,
                            const std::filesystem::path& archive, std::string_view game_version,
                            const std::filesystem::path& libraries, DataMap& data);

// What every installer's processors may refer to, whatever its own data map holds:
// SIDE, MINECRAFT_VERSION, ROOT, LIBRARY_DIR and MINECRAFT_JAR (client values; servers empty).
DataMap builtin_installer_data(const std::filesystem::path& game_dir,
                               std::string_view minecraft_version, std::string_view version_name);

// The built-in entries with the installer's own entries over them.
DataMap merged_installer_data(DataMap builtins, std::optional<DataMap> installer_data);

// Unpacks the archive's "maven" folder below `libraries`. An archive without that folder is
// fine; every other failure (the archive cannot be opened, a file cannot be written) is the
// archive helpers' error.
Result<> extract_maven_tree(const std::filesystem::path& archive,
                            const std::filesystem::path& libraries);

}  // namespace tarnwick
