/*
 * Serves an asset index from its stored file while that file still matches the reference, and
 * otherwise downloads, decodes and stores it. Decoding comes before writing, so a response that
 * does not decode never replaces the stored file. The received bytes are written instead of a
 * re-encoded form, which would have another SHA-1.
 */
#include "minecraft/asset_index_store.hpp"

#include "http/fetch.hpp"
#include "http/flush_rule.hpp"
#include "util/json_file.hpp"
#include "util/safe_path.hpp"
#include "util/sha1_hasher.hpp"

namespace tarnwick {

std::filesystem::path asset_index_path(const GameConfig& config, std::string_view id) {
  return safe_join(config.game_dir / "assets" / "indexes", std::string(id) + ".json");
}

Result<AssetIndexFile> load_asset_index(const GameConfig& config, const AssetIndex& reference,
                                        std::stop_token stop) {
  const std::filesystem::path file = asset_index_path(config, reference.id);
  auto stored = read_stored_file(file);
  if (!stored) return fail_with(std::move(stored.error()));
  // A read error has ended the load by now; no stored content, a differing SHA-1 or content that
  // does not decode all fall through to the download.
  if (*stored && (reference.sha1.empty() || sha1_hex(**stored) == reference.sha1)) {
    if (auto index = decode_stored_json<AssetIndexFile>(**stored)) return std::move(*index);
  }

  auto body = http::fetch_bytes(reference.url, *config.http_client, std::move(stop));
  if (!body) return fail_with(std::move(body.error()));
  auto index = http::decode_json_body<AssetIndexFile>(*body, reference.url);
  if (!index) return index;
  // Checked against its SHA-1 when read, so left to the kernel's write-back (http/flush_rule.hpp).
  if (auto written = write_file_replacing(file, *body, http::kReadCheckedDocument); !written) {
    return fail_with(std::move(written.error()));
  }
  return index;
}

std::optional<LegacyAssets> legacy_assets_of(const AssetIndexFile& index) {
  // An absent flag counts as false, so an index with neither flag gives nothing.
  if (index.virtual_.value_or(false)) return LegacyAssets::Virtual;
  if (index.map_to_resources.value_or(false)) return LegacyAssets::Resources;
  return std::nullopt;
}

}  // namespace tarnwick
