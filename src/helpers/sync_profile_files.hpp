#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "http/client.hpp"
#include "http/downloader.hpp"
#include "lib/launch_request/config.hpp"
#include "minecraft/emitter.hpp"

namespace vv {

// Makes the profile folder match the launcher server's listing of the profile, in this order:
// reads the listing (<launcher_base>/BrinmoorLauncherV2/files/?directory=<profile>; a status
// outside 200-299 fails with the engine's `Download` error, a body that is not a listing with
// `Http`), creates the profile folder, walks it, decides for each listed file (digest against
// the listed SHA-1, its ".ignored" twin under mods, switched-off optional mods are not fetched;
// the present targets and twins are hashed first, together on all cores, the largest first),
// downloads what is missing or differs in one batch through the engine's downloader (progress
// on `emitter`, requests through `client`), then removes every file found by the walk that is
// neither listed, nor under an exclude prefix, nor an ".ignored" file under mods, and last, when it
// fetched anything, flushes the profile folder's file system to the disk. Listed paths that would
// leave the profile folder are passed over. Folders are never removed.
//
// `launcher_base` is the settings' `launcher_url` (tests give their server's address);
// `download_options` the downloader's limits.
AppResult<> sync_profile_files(const std::filesystem::path& profile_dir,
                               std::string_view profile_id, std::vector<std::string> exclude,
                               const std::vector<OptionalMod>& optional_mods,
                               tarnwick::Emitter emitter,
                               std::shared_ptr<tarnwick::http::Client> client,
                               std::string_view launcher_base,
                               const tarnwick::http::DownloadOptions& download_options = {});

}  // namespace vv
