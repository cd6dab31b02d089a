/*
 * Builds a loader's version document out of an installer archive. The two profiles are read first,
 * from cache where possible, then the archive supplies data files and the maven tree, and last the
 * loader profile and converted libraries are folded into the document. Each step returns its error
 * at once, and files already unpacked stay on disk. The order matters because unpacking rewrites
 * the data map that is afterwards moved into the document.
 */
#include "minecraft/loader/forge_installer.hpp"

#include "minecraft/loader/installer_data.hpp"
#include "minecraft/loader/installer_libraries.hpp"
#include "minecraft/loader/profile_merge.hpp"
#include "util/json_file.hpp"
#include "util/zip.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// The installer and loader profiles are texts of some tens of KiB, read whole once extracted.
constexpr ExtractLimits kProfileLimits{.max_bytes = 4 << 20, .max_entries = kArchiveLimits.max_entries};

// The profile cached at `cached` while it reads; else unpacked there again from the archive
// entry `entry`.
template <class Profile>
Result<Profile> cached_profile(const fs::path& cached, std::string_view entry,
                               const fs::path& archive,
                               const std::function<Result<>()>& ensure_archive) {
  // There are three outcomes: an error ends the call, an empty optional leads on to the archive,
  // and a value is returned without needing the archive at all.
  auto kept = read_stored_json_file<Profile>(cached);
  if (!kept) return fail_with(std::move(kept.error()));
  if (*kept) return std::move(**kept);
  if (auto fetched = ensure_archive(); !fetched) return fail_with(std::move(fetched.error()));
  if (auto extracted = extract_zip_file(archive, entry, cached, kProfileLimits); !extracted) {
    return fail_with(std::move(extracted.error()));
  }
  // The fresh copy goes through the plain reader, so a profile that still does not parse is
  // returned as an error instead of being unpacked again.
  return read_json_file<Profile>(cached);
}

}  // namespace

Result<InstallerProfiles> read_installer_profiles(const InstallerFiles& files,
                                                  const std::function<Result<>()>& ensure_archive) {
  auto installer = cached_profile<Installer>(files.installer_profile, "install_profile.json",
                                             files.archive, ensure_archive);
  if (!installer) return fail_with(std::move(installer.error()));
  auto loader = cached_profile<CustomMeta>(files.loader_profile, "version.json", files.archive,
                                           ensure_archive);
  if (!loader) return fail_with(std::move(loader.error()));
  return InstallerProfiles{std::move(*installer), std::move(*loader)};
}

Result<VersionMeta> install_from_installer(const InstallerRepository& repository,
                                           std::string_view loader_version,
                                           const GameConfig& config, VersionMeta meta,
                                           const Emitter* emitter) {
  const std::string name = installer_version_name(config, loader_version);
  const InstallerFiles files = installer_files(repository, config.game_dir, name);
  // With game version 1.20.1, loader version 47.2.0 and no configured name, `name` is
  // "1.20.1-47.2.0". Forge puts that whole text in the address, while NeoForge puts only the
  // loader version there. The view may point into `name`, which therefore has to outlive it.
  const std::string_view version_text =
      repository.url_version == InstallerRepository::UrlVersion::VersionName
          ? std::string_view(name)
          : loader_version;
  // Captures by reference, so it is valid only during this call. Calling it repeatedly is cheap,
  // since an archive already in place ends the download step immediately.
  const std::function<Result<>()> ensure_archive = [&] {
    return download_installer(repository, files.archive, version_text,
                              config.endpoints.*repository.maven_base, emitter, *config.http_client);
  };

  auto profiles = read_installer_profiles(files, ensure_archive);
  if (!profiles) return fail_with(std::move(profiles.error()));
  // The data files and the maven tree come from the archive even when both profiles are cached.
  if (auto fetched = ensure_archive(); !fetched) return fail_with(std::move(fetched.error()));

  const fs::path libraries = config.game_dir / "libraries";
  Installer& installer = profiles->installer;
  if (installer.data) {
    // Changes `installer.data` in place, turning archive paths into coordinates, so it has to run
    // before the map is moved into the document below.
    if (auto extracted = extract_data_files(repository, files.archive, config.game_version,
                                            libraries, *installer.data);
        !extracted) {
      return fail_with(std::move(extracted.error()));
    }
  }
  meta.data = merged_installer_data(builtin_installer_data(config.game_dir, meta.id, name),
                                    std::move(installer.data));
  meta.processors = std::move(installer.processors);
  if (auto extracted = extract_maven_tree(files.archive, libraries); !extracted) {
    return fail_with(std::move(extracted.error()));
  }

  // Only the data map and processors have been moved out of `installer` by now; its libraries are
  // still intact for this conversion.
  auto loader_libraries = installer_loader_libraries(profiles->loader, installer, libraries);
  merge_profile_into_meta(meta, profiles->loader, std::move(loader_libraries));
  return meta;
}

}  // namespace tarnwick
