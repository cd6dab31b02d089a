#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "lib/assets/asset_table.hpp"

namespace vv {

// Decodes one whole Brotli stream through 4096-byte input and output windows; nullopt when the
// stream is corrupt or cut short.
std::optional<std::string> decode_brotli(std::span<const unsigned char> stream);

// The decoded bytes of the entry with exactly this key, decoded afresh on every call (nothing is
// cached); nullopt when there is no such key or its stream does not decode.
std::optional<std::string> lookup_asset(AssetTable table, std::string_view key);

}  // namespace vv
