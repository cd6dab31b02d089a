/*
 * Converts the library entries of both installer profiles into the document's library form, with
 * local paths below the libraries folder. A set of names shared by both passes keeps the first
 * entry of each name. Entries that give no usable path are left out without an error.
 */
#include "minecraft/loader/installer_libraries.hpp"

#include "minecraft/maven.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"

namespace tarnwick {

std::optional<Library> convert_installer_library(const LoaderLibrary& entry,
                                                 InstallerLibraryPass& pass) {
  // The name is recorded before the other checks, so an entry dropped further down still blocks
  // later ones with the same name.
  if (!pass.seen_names.insert(entry.name).second) return std::nullopt;

  File file;
  const File* artifact = nullptr;
  if (!entry.url) {
    if (!entry.downloads || !entry.downloads->artifact || !entry.downloads->artifact->path)
      return std::nullopt;
    artifact = &*entry.downloads->artifact;
    file.url = artifact->url;
    file.path = path_text(safe_join(pass.libraries, *artifact->path));
  } else {
    auto relative = maven_path_of(entry.name);
    if (!relative) return std::nullopt;
    file.url = *entry.url + "/" + *relative;
    file.path = path_text(safe_join(pass.libraries, *relative));
  }

  // The entry's own hash takes precedence over the artifact's, and the size then comes from the
  // entry too, or is 0 when it has none.
  if (entry.sha1) {
    file.sha1 = *entry.sha1;
    file.size = entry.size.value_or(0);
  } else if (artifact) {
    file.sha1 = artifact->sha1;
    file.size = artifact->size;
  } else {
    file.size = entry.size.value_or(0);
  }

  Library library;
  library.name = entry.name;
  library.downloads = LibraryDownloads{.artifact = std::move(file), .classifiers = std::nullopt};
  library.skip_args = pass.skip_args;
  return library;
}

std::vector<Library> installer_loader_libraries(const CustomMeta& profile,
                                                const Installer& installer,
                                                const std::filesystem::path& libraries) {
  std::set<std::string> seen_names;
  std::vector<Library> converted;
  const auto convert_all = [&](const std::vector<LoaderLibrary>& entries, bool skip_args) {
    InstallerLibraryPass pass{seen_names, libraries, skip_args};
    for (const auto& entry : entries) {
      if (auto library = convert_installer_library(entry, pass))
        converted.push_back(std::move(*library));
    }
  };
  // The loader profile goes first, so a library listed in both profiles keeps `skip_args` false.
  convert_all(profile.libraries, false);
  convert_all(installer.libraries, true);
  return converted;
}

}  // namespace tarnwick
