#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "helpers/listed_copies.hpp"
#include "helpers/profile_listing.hpp"
#include "http/client.hpp"
#include "http/downloader.hpp"
#include "lib/launch_request/config.hpp"
#include "minecraft/emitter.hpp"

namespace vv {

struct SyncOptions {
  tarnwick::http::DownloadOptions download{};  // the downloader's limits and retries
  ListingLimits listing{};
};

// Makes the profile folder match the launcher server's listing of the profile, in this order:
// reads the listing (<launcher_base>/BrinmoorLauncherV2/files/?directory=<profile>, within the
// listing's limits, see profile_listing.hpp), creates the profile folder, walks it (beside the
// listing's request and the decisions, done before the first download), decides for each listed
// file (digest against the listed SHA-1, its ".ignored" twin under mods, switched-off
// optional mods are not fetched; the present targets and twins are hashed first, together on all
// cores, the largest first), downloads what is missing or differs in one batch through the
// engine's downloader (progress on `emitter`, requests through `client`), each fetched file
// checked against its listed SHA-1 and retried like a damaged download, then removes every file
// found by the walk that `KeepRules` does not keep, and last flushes to the disk the fetched files
// listed without a SHA-1 and their folders (the others the next synchronisation checks). An empty
// listing removes nothing (logged), and so does one whose every entry is passed over (logged); a
// file whose name is not UTF-8 is left in place (logged). Listed paths that would leave the profile
// folder are passed over: absolute ones, those with a ".." component, and those whose folders lead
// out of it through a link (logged; the folders are resolved below the profile folder when the
// files are looked at and again when the downloads' folders are made, just before the batch).
// Folders are never removed.
//
// Gives the mods-folder files that hold their listed content (for `apply_optional_mods`).
// `launcher_base` is the settings' `launcher_url` (tests give their server's address).
AppResult<ListedCopies> sync_profile_files(const std::filesystem::path& profile_dir,
                                           std::string_view profile_id,
                                           std::vector<std::string> exclude,
                                           const std::vector<OptionalMod>& optional_mods,
                                           tarnwick::Emitter emitter,
                                           std::shared_ptr<tarnwick::http::Client> client,
                                           std::string_view launcher_base,
                                           const SyncOptions& options = {});

}  // namespace vv
