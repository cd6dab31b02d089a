/*
 * Folds a loader profile into a vanilla version document, which is changed in place. Vanilla
 * libraries are removed before the loader's are appended; in the other order the loader's own
 * entries would match the profile and be erased too.
 */
#include "minecraft/loader/profile_merge.hpp"

#include <algorithm>
#include <string_view>
#include <utility>

#include "minecraft/maven.hpp"

namespace tarnwick {
namespace {

// The second ":"-separated piece of a library name; none without a ":".
std::optional<std::string_view> artifact_id_of(std::string_view name) {
  const auto first = name.find(':');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = name.substr(first + 1);
  // "net.fabricmc:fabric-loader:0.16.10" gives "fabric-loader"; without a second ":" the whole
  // rest is taken.
  return rest.substr(0, rest.find(':'));
}

// An absent list adds nothing, just like an empty one.
void append(std::vector<Element>& to, const std::optional<std::vector<Element>>& entries) {
  if (entries) to.insert(to.end(), entries->begin(), entries->end());
}

}  // namespace

bool keep_unless_overridden(const std::vector<LoaderLibrary>& profile_libraries,
                            const Library& vanilla) {
  const auto vanilla_id = artifact_id_of(vanilla.name);
  // Two names without a ":" both have no id, and two empty optionals compare equal, so they count
  // as a match.
  return std::none_of(
      profile_libraries.begin(), profile_libraries.end(),
      [&](const LoaderLibrary& entry) { return artifact_id_of(entry.name) == vanilla_id; });
}

std::optional<Library> convert_profile_library(const LoaderLibrary& entry) {
  auto path = maven_path_of(entry.name);
  if (!path || !entry.url) return std::nullopt;
  // Initialisers run in the order written, so `url` reads `*path` before `path` moves the string
  // away.
  File artifact{
      .sha1 = entry.sha1.value_or(""),
      .size = entry.size.value_or(0),
      .url = *entry.url + "/" + *path,
      .path = std::move(*path),
  };
  Library library;
  library.name = entry.name;
  library.downloads =
      LibraryDownloads{.artifact = std::move(artifact), .classifiers = std::nullopt};
  return library;
}

void merge_profile_into_meta(VersionMeta& meta, const CustomMeta& profile,
                             std::vector<Library> loader_libraries) {
  std::erase_if(meta.libraries, [&](const Library& vanilla) {
    return !keep_unless_overridden(profile.libraries, vanilla);
  });
  meta.libraries.insert(meta.libraries.end(), std::make_move_iterator(loader_libraries.begin()),
                        std::make_move_iterator(loader_libraries.end()));
  if (meta.arguments) {
    append(meta.arguments->jvm, profile.arguments.jvm);
    append(meta.arguments->game, profile.arguments.game);
  }
  meta.main_class = profile.main_class;
}

}  // namespace tarnwick
