#pragma once

#include <webkit2/webkit2.h>

#include "lib/assets/asset_table.hpp"

namespace vv::gtk {

// Serves the application's origin from `assets` on `context` (the table must outlive it).
void register_asset_scheme(WebKitWebContext* context, AssetTable assets);

}  // namespace vv::gtk
