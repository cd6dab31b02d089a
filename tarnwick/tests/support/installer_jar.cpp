/*
 * Builds installer archives as byte strings and forms the server paths they are requested under.
 * Archives go through a file in a temporary folder, because write_zip writes to a path.
 */
#include "support/installer_jar.hpp"

#include "support/samples.hpp"

namespace tarnwick::testing {

std::string zip_bytes(const std::vector<ZipEntrySpec>& entries) {
  TempDir dir;
  const auto path = dir.path() / "archive.zip";
  write_zip(path, entries);
  return read_file(path);
}

std::string installer_jar(std::string_view install_profile, std::string_view version_json,
                          const std::vector<ZipEntrySpec>& more) {
  std::vector<ZipEntrySpec> entries{
      {"install_profile.json", std::string(install_profile), ZipMethod::Deflate},
      {"version.json", std::string(version_json), ZipMethod::Deflate},
  };
  // Entries are appended without a check for equal names: a "version.json" in `more` is added to
  // the first one and does not replace it.
  entries.insert(entries.end(), more.begin(), more.end());
  return zip_bytes(entries);
}

std::string forge_installer_path(std::string_view version_name) {
  // The name occurs twice in the path: "1-2" gives forge/1-2/forge-1-2-installer.jar.
  const std::string name(version_name);
  return "/maven/net/minecraftforge/forge/" + name + "/forge-" + name + "-installer.jar";
}

std::string neoforge_installer_path(std::string_view loader_version) {
  const std::string version(loader_version);
  return "/releases/net/neoforged/neoforge/" + version + "/neoforge-" + version + "-installer.jar";
}

}  // namespace tarnwick::testing
