/*
 * Prepares the data that install processors refer to and unpacks the files behind it. Archive
 * entries named in the data map are stored in the libraries folder under made-up maven
 * coordinates, and the map is rewritten to those coordinates. Built-in values are then combined
 * with the rewritten map. The maven tree is unpacked separately into the same libraries folder.
 */
#include "minecraft/loader/installer_data.hpp"

#include "minecraft/maven.hpp"
#include "util/path_text.hpp"
#include "util/safe_path.hpp"
#include "util/zip.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

std::string_view file_name_of(std::string_view entry_name) {
  const auto slash = entry_name.rfind('/');
  return slash == std::string_view::npos ? entry_name : entry_name.substr(slash + 1);
}

}  // namespace

// For Forge, game version 1.20.1 and the entry "data/client.lzma", the result is
// "tarnwick:forge-installer-extracts:1.20.1:client@lzma". A name such as "a.b.c" gives "a@c", and
// "args" gives "args@args". Folders are dropped, so entries that differ only in their folder share
// a coordinate.
std::string data_file_coordinate(const InstallerRepository& repository,
                                 std::string_view game_version, std::string_view entry_name) {
  const std::string_view file_name = file_name_of(entry_name);
  const auto first_dot = file_name.find('.');
  const auto last_dot = file_name.rfind('.');
  const std::string_view stem =
      first_dot == std::string_view::npos ? file_name : file_name.substr(0, first_dot);
  const std::string_view extension =
      last_dot == std::string_view::npos ? file_name : file_name.substr(last_dot + 1);
  std::string coordinate(kDataFileGroup);
  coordinate += ':';
  coordinate += repository.extracts_artifact;
  coordinate += ':';
  coordinate += game_version;
  coordinate += ':';
  coordinate += stem;
  coordinate += '@';
  coordinate += extension;
  return coordinate;
}

Result<> extract_data_files(const InstallerRepository& repository, const fs::path& archive,
                            std::string_view game_version, const fs::path& libraries,
                            DataMap& data) {
  for (auto& [key, value] : data) {
    // Only a leading "/" marks an archive entry; the slash is cut off because entry names in the
    // archive are looked up without it.
    if (!value.client.starts_with('/')) continue;
    const std::string_view entry_name = std::string_view(value.client).substr(1);
    auto coordinate = data_file_coordinate(repository, game_version, entry_name);
    auto relative = maven_path_of(coordinate);
    if (!relative) return fail_with(std::move(relative.error()));
    if (auto extracted = extract_zip_file(archive, entry_name, safe_join(libraries, *relative));
        !extracted) {
      return extracted;
    }
    // Replaced only after unpacking succeeded. The new value starts with "[", so a second pass
    // over the map would skip it. If a later entry fails, the earlier ones keep their new values.
    // `entry_name` points into the old text and must not be used after this.
    value.client = "[" + coordinate + "]";
  }
  return {};
}

DataMap builtin_installer_data(const fs::path& game_dir, std::string_view minecraft_version,
                               std::string_view version_name) {
  const std::string name(version_name);
  const fs::path client_jar = safe_join(safe_join(game_dir / "versions", name), name + ".jar");
  return DataMap{
      {"SIDE", Data{"client", ""}},
      {"MINECRAFT_VERSION", Data{std::string(minecraft_version), ""}},
      {"ROOT", Data{path_text(game_dir), ""}},
      {"LIBRARY_DIR", Data{path_text(game_dir / "libraries"), ""}},
      {"MINECRAFT_JAR", Data{path_text(client_jar), ""}},
  };
}

DataMap merged_installer_data(DataMap builtins, std::optional<DataMap> installer_data) {
  if (!installer_data) return builtins;
  // `insert_or_assign` lets the installer's value win for a key that both maps hold, where
  // `insert` would keep the built-in one.
  for (auto& [key, value] : *installer_data) builtins.insert_or_assign(key, std::move(value));
  return builtins;
}

Result<> extract_maven_tree(const fs::path& archive, const fs::path& libraries) {
  auto extracted = extract_zip_dir(archive, "maven", libraries);
  // Only the not-found kind counts as success, since an installer may come without a maven folder.
  if (!extracted && extracted.error().kind() == TarnwickError::Kind::NotFound) return {};
  return extracted;
}

}  // namespace tarnwick
