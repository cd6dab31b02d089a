#pragma once

#include <stop_token>

#include <filesystem>
#include <optional>
#include <string_view>

#include "error.hpp"
#include "minecraft/config.hpp"
#include "minecraft/metadata/asset_index.hpp"
#include "minecraft/metadata/game_files.hpp"

namespace tarnwick {

// The stored asset index of `id`: `game_dir`/assets/indexes/<id>.json, the id confined to that
// folder.
std::filesystem::path asset_index_path(const GameConfig& config, std::string_view id);

// The asset index that `reference` names: the stored file while it reads and has the reference's
// SHA-1 (any content when the reference gives none); otherwise fetched from the reference's
// address and stored as served, so that the next install finds the same SHA-1. A stop request
// ends the fetch at once.
Result<AssetIndexFile> load_asset_index(const GameConfig& config, const AssetIndex& reference,
                                        std::stop_token stop = {});

// Where the index asks for named copies of its objects (`virtual` wins), or nothing.
std::optional<LegacyAssets> legacy_assets_of(const AssetIndexFile& index);

}  // namespace tarnwick
