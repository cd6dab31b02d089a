#pragma once

#include <functional>
#include <string_view>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"
#include "minecraft/loader/forge_installer_archive.hpp"
#include "minecraft/loader/installer.hpp"
#include "minecraft/loader/profile.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// The two profiles of an installer archive.
struct InstallerProfiles {
  Installer installer;
  CustomMeta loader;
};

// The installer profile and the loader profile of `files`, each read from its cached file, or,
// while that is missing or does not read, unpacked there from the archive (fetched first when it
// is missing).
Result<InstallerProfiles> read_installer_profiles(const InstallerFiles& files,
                                                  const std::function<Result<>()>& ensure_archive);

// The merge of Forge and NeoForge: turns the vanilla document `meta` into the loader's version
// document from the loader's installer archive. The archive and both profiles are cached in the
// data folder under the version name; every merge unpacks the installer's data files and maven
// tree below the libraries folder, sets the document's data map and processors (which
// `install_game` runs later), and folds in the loader profile with its libraries and the
// installer's.
Result<VersionMeta> install_from_installer(const InstallerRepository& repository,
                                           std::string_view loader_version,
                                           const GameConfig& config, VersionMeta meta,
                                           const Emitter* emitter);

}  // namespace tarnwick
