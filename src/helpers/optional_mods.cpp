#include "helpers/optional_mods.hpp"

#include <string_view>

#include "helpers/plain_name.hpp"
#include "util/file_presence.hpp"

namespace vv {

AppResult<> apply_optional_mods(const std::filesystem::path& profile_dir,
                                const std::vector<OptionalMod>& mods, const ListedCopies& listed) {
  const std::filesystem::path mods_dir = profile_dir / "mods";
  if (!tarnwick::is_present(mods_dir)) {
    std::error_code error;
    std::filesystem::create_directories(mods_dir, error);
    if (error) return fail(AppError::io(error, mods_dir));
  }
  for (const OptionalMod& mod : mods) {
    // A colon would name a drive ("C:x") where the game also runs.
    if (!is_plain_file_name(mod.file_name) || mod.file_name.find(':') != std::string::npos)
      continue;
    const std::filesystem::path plain = mods_dir / mod.file_name;
    const std::filesystem::path ignored = mods_dir / (mod.file_name + ".ignored");
    const auto& [from, to] = mod.enabled ? std::pair(ignored, plain) : std::pair(plain, ignored);
    if (!tarnwick::is_present(from)) continue;
    std::error_code error;
    // The synchronisation has just checked the wanted file: an older copy never goes over it.
    if (listed.holds(to) && tarnwick::is_present(to)) {
      std::filesystem::remove(from, error);
    } else {
      std::filesystem::rename(from, to, error);
    }
    if (error) return fail(AppError::io(error, from));
  }
  return {};
}

}  // namespace vv
