#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>

#include "util/json/codec.hpp"

namespace tarnwick {

// One asset object: its content's SHA-1 as hexadecimal text and its size.
struct AssetObject {
  std::string hash;
  std::uint64_t size = 0;
  bool operator==(const AssetObject&) const = default;
};

// The asset index document of one game version.
struct AssetIndexFile {
  std::map<std::string, AssetObject> objects;  // by object name
  std::optional<bool> virtual_;                // copy every object to assets/virtual/legacy
  std::optional<bool> map_to_resources;        // copy every object to resources
  bool operator==(const AssetIndexFile&) const = default;
};

// Reads an asset index from a response body or from a stored file's text.
json::Result<AssetIndexFile> parse_asset_index_file(std::string_view input);
// Appends the compact JSON of the document.
void serialize_asset_index_file(const AssetIndexFile& index, std::string& out);

}  // namespace tarnwick

namespace tarnwick::json {

template <>
struct RecordSchema<AssetObject> {
  static constexpr std::string_view name = "File";
  static constexpr auto fields = std::tuple{
      required("hash", &AssetObject::hash),
      required("size", &AssetObject::size),
  };
};

template <>
struct RecordSchema<AssetIndexFile> {
  static constexpr std::string_view name = "AssetIndex";
  static constexpr auto fields = std::tuple{
      required("objects", &AssetIndexFile::objects),
      optional("virtual", &AssetIndexFile::virtual_),
      optional("map_to_resources", &AssetIndexFile::map_to_resources),
  };
};

}  // namespace tarnwick::json
