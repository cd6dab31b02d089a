#pragma once

#include <filesystem>
#include <span>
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

// What to synchronise.
struct ProfileSync {
  std::filesystem::path profile_dir;
  std::string profile_id;
  std::vector<std::string> exclude{};            // prefixes of the unlisted files that stay
  std::span<const OptionalMod> optional_mods{};  // only read
};

// What a synchronisation runs with.
struct SyncContext {
  tarnwick::http::Client& client;  // the listing's request and the downloads
  tarnwick::Emitter emitter{};     // hears the downloads' progress
  // The settings' `launcher_url` (tests give their server's address).
  std::string_view launcher_base;
  SyncOptions options{};
};

// Makes the profile folder match the launcher server's listing of the profile, in this order:
// reads the listing (<launcher_base>/BrinmoorLauncherV2/files/?directory=<profile id>, within the
// listing's limits, see profile_listing.hpp), creates the profile folder, walks it (beside the
// listing's request and the decisions, done before the first download), decides for each listed
// file (digest against the listed SHA-1, its ".ignored" twin under mods, switched-off optional
// mods are not fetched; the present targets and twins are hashed first, together on all cores,
// the largest first), downloads what is missing or differs in one batch through the engine's
// downloader (progress on the context's emitter, requests through its client), each fetched file
// checked against its listed SHA-1 and retried like a damaged download, then removes every file
// found by the walk that `KeepRules` does not keep, and last waits until the fetched files listed
// without a SHA-1, and the folders from each one's own up to the profile folder, are on the disk
// (the hashed ones the next synchronisation checks). An empty listing removes nothing (logged),
// and so does one whose every entry is passed over (logged); a file whose name is not UTF-8 is
// left in place (logged). Listed paths that would leave the profile folder are passed over:
// absolute ones, those with a ".." component, and those whose folders lead out of it through a
// link (logged; the folders are resolved below the profile folder when the files are looked at
// and again when the downloads' folders are made, just before the batch). Folders are never
// removed.
//
// Gives the mods-folder files that hold their listed content (for `apply_optional_mods`).
AppResult<ListedCopies> sync_profile_files(ProfileSync profile, const SyncContext& context);

}  // namespace vv
