#pragma once

#include <span>
#include <string_view>

namespace vv {

// One file of the built page: its path under the application's origin (starting with "/") and
// one Brotli stream that decodes to the file's exact bytes.
struct AssetEntry {
  std::string_view key;
  std::span<const unsigned char> data;
};

using AssetTable = std::span<const AssetEntry>;

// The page compressed into the program when it was built (generated from the page's build).
AssetTable embedded_assets();

}  // namespace vv
