#pragma once

#include <webkit2/webkit2.h>

#include "lib/shell/page.hpp"

namespace vv::gtk {

// Serves the application's origin on `context` with the files that `resource` gives; a path it
// has no file for fails as not found.
void register_asset_scheme(WebKitWebContext* context, ResourceHandler resource);

}  // namespace vv::gtk
