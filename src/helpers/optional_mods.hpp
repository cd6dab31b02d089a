#pragma once

#include <filesystem>
#include <vector>

#include "error/app_error.hpp"
#include "helpers/listed_copies.hpp"
#include "lib/launch_request/config.hpp"

namespace vv {

// Brings the files of `<profile_dir>/mods` in line with the wanted state of each optional mod:
// an enabled mod's file carries its plain name, a disabled one's the name + ".ignored". Creates
// the mods folder when missing; a `file_name` that is not a plain file name is passed over.
//
// A mod in the other form only is renamed. When both forms are present and the wanted one is
// among `listed` (it holds the listed content, see sync_profile_files), the other one is
// removed; otherwise the other one is renamed over the wanted one. The first failed rename or
// removal stops the whole operation (earlier ones stay) with `IO` naming its file.
AppResult<> apply_optional_mods(const std::filesystem::path& profile_dir,
                                const std::vector<OptionalMod>& mods,
                                const ListedCopies& listed = {});

}  // namespace vv
