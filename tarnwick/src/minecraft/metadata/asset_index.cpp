/*
 * Converts asset index documents between JSON text and structs, with one set of record schemas
 * serving both directions.
 */
#include "minecraft/metadata/asset_index.hpp"

#include "util/json/document.hpp"

namespace tarnwick {

json::Result<AssetIndexFile> parse_asset_index_file(std::string_view input) {
  return json::parse_document<AssetIndexFile>(input);
}

void serialize_asset_index_file(const AssetIndexFile& index, std::string& out) {
  json::write_document(out, index);
}

}  // namespace tarnwick
