#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "support/zip_builder.hpp"

namespace tarnwick::testing {

// The bytes of a ZIP archive holding `entries` in order.
std::string zip_bytes(const std::vector<ZipEntrySpec>& entries);

// A Forge or NeoForge installer archive: "install_profile.json" and "version.json", then `more`
// (data files, the "maven" tree).
std::string installer_jar(std::string_view install_profile, std::string_view version_json,
                          const std::vector<ZipEntrySpec>& more = {});

// The server paths the installers fetch their archive from, with the bases "/maven/" (Forge)
// and "/releases/" (NeoForge).
std::string forge_installer_path(std::string_view version_name);
std::string neoforge_installer_path(std::string_view loader_version);

}  // namespace tarnwick::testing
