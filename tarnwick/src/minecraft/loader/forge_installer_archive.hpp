#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "error.hpp"
#include "http/client.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"

namespace tarnwick {

// Makes sure the installer archive is at `archive`: nothing happens when a file is there;
// otherwise it is fetched from `url` in one attempt of `http::download_file`, which writes it
// under a temporary name and renames it once complete, so a broken download leaves no archive.
Result<> download_installer_archive(std::string_view url, const std::filesystem::path& archive,
                                    const Emitter* emitter, http::Client& client);

// What tells the Forge installer apart from its NeoForge twin.
struct InstallerRepository {
  enum class UrlVersion {
    VersionName,    // the installed version's name
    LoaderVersion,  // the loader version alone
  };

  std::string_view loader_name;        // "forge": the archive's name prefix
  std::string_view data_folder;        // ".forge": the loader's folder in the data folder
  std::string Endpoints::*maven_base;  // the repository's base address
  // Path of the installer archive below the base; "{loader_version}" stands for the text that
  // `url_version` names.
  std::string_view archive_template;
  UrlVersion url_version;
  std::string_view extracts_artifact;  // artifact of the coordinates of unpacked data files
};

inline constexpr InstallerRepository kForgeRepository{
    .loader_name = "forge",
    .data_folder = ".forge",
    .maven_base = &Endpoints::forge_maven_base,
    .archive_template =
        "net/minecraftforge/forge/{loader_version}/forge-{loader_version}-installer.jar",
    .url_version = InstallerRepository::UrlVersion::VersionName,
    .extracts_artifact = "forge-installer-extracts",
};

inline constexpr InstallerRepository kNeoForgeRepository{
    .loader_name = "neoforge",
    .data_folder = ".neoforge",
    .maven_base = &Endpoints::neoforge_maven_base,
    .archive_template =
        "net/neoforged/neoforge/{loader_version}/neoforge-{loader_version}-installer.jar",
    .url_version = InstallerRepository::UrlVersion::LoaderVersion,
    .extracts_artifact = "neoforge-installer-extracts",
};

// The name a loader's version is installed under: `version_name`, else the game version, "-"
// and the loader version.
std::string installer_version_name(const GameConfig& config, std::string_view loader_version);

// The files an installer keeps in the data folder for one version name, every name confined to
// its folder.
struct InstallerFiles {
  std::filesystem::path profile_folder;     // <data_folder>/profiles/<name>
  std::filesystem::path installer_profile;  // <profile_folder>/installer-<name>.json
  std::filesystem::path loader_profile;     // <profile_folder>/version-<name>.json
  std::filesystem::path archive;            // <data_folder>/installers/<loader>-<name>.jar
};

InstallerFiles installer_files(const InstallerRepository& repository,
                               const std::filesystem::path& game_dir,
                               std::string_view version_name);

// The archive's address: `maven_base`, then the template with every "{loader_version}" replaced
// by `version_text` (percent-encoded).
std::string installer_archive_url(const InstallerRepository& repository,
                                  std::string_view maven_base, std::string_view version_text);

// `download_installer_archive` from the loader's repository below `maven_base`; `version_text`
// is the text that the repository's `url_version` names.
Result<> download_installer(const InstallerRepository& repository,
                            const std::filesystem::path& archive, std::string_view version_text,
                            std::string_view maven_base, const Emitter* emitter,
                            http::Client& client);

}  // namespace tarnwick
