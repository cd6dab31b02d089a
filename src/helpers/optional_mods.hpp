#pragma once

#include <filesystem>
#include <vector>

#include "error/app_error.hpp"
#include "lib/launch_request/config.hpp"

namespace vv {

// Brings the files of `<profile_dir>/mods` in line with the wanted state of each optional mod:
// an enabled mod's file carries its plain name, a disabled one's the name + ".ignored". Creates
// the mods folder when missing; a `file_name` that is not a plain file name is passed over. The
// first failed rename stops the whole operation (earlier renames stay) with `IO`.
AppResult<> apply_optional_mods(const std::filesystem::path& profile_dir,
                                const std::vector<OptionalMod>& mods);

}  // namespace vv
