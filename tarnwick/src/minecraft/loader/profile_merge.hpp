#pragma once

#include <optional>
#include <vector>

#include "minecraft/loader/profile.hpp"
#include "minecraft/metadata/library.hpp"
#include "minecraft/metadata/version_meta.hpp"

namespace tarnwick {

// Folds a loader profile into the vanilla document: vanilla libraries that the profile
// overrides give way, `loader_libraries` (the profile's entries already converted, in order) are
// appended, the profile's JVM and game arguments are appended when the document has an argument
// block, and the profile's main class replaces the document's. Every other field, `id` and
// `type` included, stays the vanilla one.
void merge_profile_into_meta(VersionMeta& meta, const CustomMeta& profile,
                             std::vector<Library> loader_libraries);

// False when some profile library has the same artifact id (the second ":"-piece of the name,
// compared exactly; absent for a name without ":") as `vanilla`, whatever the group, version
// or classifier. `profile_libraries` is the profile's whole list, entries that do not convert
// included.
bool keep_unless_overridden(const std::vector<LoaderLibrary>& profile_libraries,
                            const Library& vanilla);

// The version-document library of a profile entry: its artifact at `url`/<maven path>, with the
// entry's SHA-1 and size (empty and 0 when absent). Nothing for a name that is no maven
// coordinate or an entry without `url`.
std::optional<Library> convert_profile_library(const LoaderLibrary& entry);

}  // namespace tarnwick
