#pragma once

#include <string>
#include <string_view>

namespace vv {

// Addresses of the launcher server below its base (`launcher_url` of the settings, ".../www").
// The profile id and the listed path are percent-encoded byte by byte: every byte but the
// unreserved ones (letters, digits, "-", ".", "_", "~") is written as "%XX", "%" included, so
// that two different names never ask for the same resource; only the "/" between the path's
// components stays.

// The file listing of a profile: <base>/BrinmoorLauncherV2/files/?directory=<profile>
std::string profile_listing_url(std::string_view base, std::string_view profile);
// One listed file: <base>/BrinmoorLauncherV2/files/game/<profile>/<path>
std::string profile_file_url(std::string_view base, std::string_view profile,
                             std::string_view path);

}  // namespace vv
