#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/assets/asset_table.hpp"

namespace vv {

struct ServedAsset {
  std::string key;    // the table entry that answered
  std::string bytes;  // its decoded content
  std::string media_type;
};

// Answers one request of the application's own origin from the table, never from disk. `path`
// is the request address's path (a query or fragment after it is ignored). One trailing "/" is
// dropped, then percent-escapes are decoded; an empty path means "/index.html". The path is tried
// as a key, then with ".html" appended, then with "/index.html" appended, then "/index.html"
// itself. nullopt only when none of them decodes.
std::optional<ServedAsset> serve_asset(AssetTable table, std::string_view path);

}  // namespace vv
