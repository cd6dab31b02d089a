#pragma once

#include <filesystem>

#include "lib/plugins/plugin.hpp"

namespace vv {

// The key-value store plugin over store files in `folder` (the application's data folder).
// Store names are relative paths that stay inside it.
Plugin make_store_plugin(std::filesystem::path folder);

}  // namespace vv
