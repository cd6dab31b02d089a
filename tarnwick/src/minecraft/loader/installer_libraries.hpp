#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "minecraft/loader/installer.hpp"
#include "minecraft/loader/profile.hpp"
#include "minecraft/metadata/library.hpp"

namespace tarnwick {

// What the conversions of one merge share: the names converted so far (in both passes), the
// libraries folder and whether the pass's libraries stay off the game's class path.
struct InstallerLibraryPass {
  std::set<std::string>& seen_names;
  std::filesystem::path libraries;
  bool skip_args = false;
};

// The version-document library of an installer or loader profile entry, its artifact `path` the
// full path below the libraries folder (never outside it):
// - with `url`: <url>/<maven path of the name>, nothing for a name that is no coordinate;
// - without: the entry's `downloads.artifact` address and path, nothing when it has none.
// The SHA-1 and size are the entry's own (empty and 0 when absent); an entry without its own
// SHA-1 that is fetched from its artifact takes the artifact's SHA-1 and size, so the file is
// checked whenever its digest is known. Nothing for a name already seen; the name counts as
// seen even when the entry is then left out.
std::optional<Library> convert_installer_library(const LoaderLibrary& entry,
                                                 InstallerLibraryPass& pass);

// The loader profile's libraries (on the class path), then the installer profile's (for the
// processors only), each name once, the first occurrence winning.
std::vector<Library> installer_loader_libraries(const CustomMeta& profile,
                                                const Installer& installer,
                                                const std::filesystem::path& libraries);

}  // namespace tarnwick
