#pragma once

#include <string>
#include <string_view>

namespace vv {

// Addresses of the launcher server below its base (`launcher_url` of the settings, ".../www").
// The profile id and the listed path are percent-encoded where they stand: "/" between the
// path's components stays, an existing "%XX" escape stays, and every byte that would change
// which resource is asked for (space, "?", "#", any other "%", control and non-ASCII bytes) is
// encoded; ordinary names and versions are unchanged.

// The file listing of a profile: <base>/BrinmoorLauncherV2/files/?directory=<profile>
std::string profile_listing_url(std::string_view base, std::string_view profile);
// One listed file: <base>/BrinmoorLauncherV2/files/game/<profile>/<path>
std::string profile_file_url(std::string_view base, std::string_view profile,
                             std::string_view path);

}  // namespace vv
