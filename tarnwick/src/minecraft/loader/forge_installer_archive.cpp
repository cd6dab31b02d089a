/*
 * Works out where an installer archive and its profiles are stored, which address the archive
 * comes from, and downloads it when it is absent. The repository description supplies everything
 * that differs between loaders, so the functions themselves have no loader-specific branches. One
 * version name feeds all the local paths, which keeps versions apart on disk.
 */
#include "minecraft/loader/forge_installer_archive.hpp"

#include <system_error>

#include "http/downloader.hpp"
#include "util/safe_path.hpp"
#include "util/url.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kVersionPlaceholder = "{loader_version}";

// Scans left to right and never looks at inserted values again, so a value containing the
// placeholder cannot cause a loop. The placeholder must not be empty, because then nothing would
// be consumed. When no match is left, `substr(0, npos)` appends the remaining text.
std::string replace_all(std::string_view text, std::string_view placeholder,
                        std::string_view value) {
  std::string out;
  for (;;) {
    const auto at = text.find(placeholder);
    out += text.substr(0, at);
    if (at == std::string_view::npos) return out;
    out += value;
    text.remove_prefix(at + placeholder.size());
  }
}

// The error-code overload keeps a failed lookup from throwing; such a path counts as not being a
// regular file.
bool regular_file_exists(const fs::path& path) {
  std::error_code error;
  return fs::is_regular_file(path, error);
}

}  // namespace

std::string installer_version_name(const GameConfig& config, std::string_view loader_version) {
  if (config.version_name) return *config.version_name;
  return config.game_version + "-" + std::string(loader_version);
}

// For Forge and the name "1.20.1-47.2.0" the archive is
// ".forge/installers/forge-1.20.1-47.2.0.jar" below the game folder. This only computes paths; no
// folder is created here.
InstallerFiles installer_files(const InstallerRepository& repository, const fs::path& game_dir,
                               std::string_view version_name) {
  const fs::path loader_folder = game_dir / repository.data_folder;
  const std::string name(version_name);
  InstallerFiles files;
  files.profile_folder = safe_join(loader_folder / "profiles", name);
  files.installer_profile = safe_join(files.profile_folder, "installer-" + name + ".json");
  files.loader_profile = safe_join(files.profile_folder, "version-" + name + ".json");
  files.archive = safe_join(loader_folder / "installers",
                            std::string(repository.loader_name) + "-" + name + ".jar");
  return files;
}

std::string installer_archive_url(const InstallerRepository& repository,
                                  std::string_view maven_base, std::string_view version_text) {
  std::string url(maven_base);
  if (!url.ends_with('/')) url += '/';
  // The version text is encoded before it is inserted, so the template's own slashes remain path
  // separators.
  return url + replace_all(repository.archive_template, kVersionPlaceholder,
                           encode_path_segment(version_text));
}

Result<> download_installer_archive(std::string_view url, const fs::path& archive,
                                    const Emitter* emitter, http::Client& client) {
  // Presence alone decides: the file's content is not read here, and the address is ignored when
  // the archive exists.
  if (regular_file_exists(archive)) return {};
  return http::download_file({.url = std::string(url), .path = archive},
                             {.client = client, .progress = emitter});
}

Result<> download_installer(const InstallerRepository& repository, const fs::path& archive,
                            std::string_view version_text, std::string_view maven_base,
                            const Emitter* emitter, http::Client& client) {
  return download_installer_archive(installer_archive_url(repository, maven_base, version_text),
                                    archive, emitter, client);
}

}  // namespace tarnwick
