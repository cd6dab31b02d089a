#pragma once

#include <string_view>

#include "error.hpp"
#include "http/downloader.hpp"
#include "minecraft/config.hpp"
#include "minecraft/emitter.hpp"

namespace tarnwick {

inline constexpr std::string_view kNoHttpClient = "The game configuration has no HTTP client";

// Makes the configured game version ready in the data folder: version document (merged with the mod
// loader's profile; the stored one, when it reads, also while the version manifest cannot be
// fetched, which is logged), client, libraries, natives, assets, Java runtime and installer
// processors. Only missing files or files whose SHA-1 differs are downloaded, with
// `download_options` (shortened in tests). Once done, what the next install could not find damaged
// is flushed to the disk with its folders (http/flush_rule.hpp): the downloads without a SHA-1, the
// natives unpacked now and the processors' outputs. A data folder whose path holds the class path
// separator is refused first (`check_data_folder`), and before it a config without an HTTP client
// (Fail(kNoHttpClient)): every request goes through `config.http_client`. Blocks until done.
Result<> install_game(const GameConfig& config, const Emitter* emitter = nullptr,
                      const http::DownloadOptions& download_options = {});

}  // namespace tarnwick
