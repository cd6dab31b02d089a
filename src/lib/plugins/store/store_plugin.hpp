#pragma once

#include <filesystem>

#include "lib/plugins/plugin.hpp"

namespace vv {

// The key-value store plugin over store files in `folder` (the application's data folder).
// Store names are relative paths that stay inside it. `load` answers {rid, setAside}: the store's
// id, and the path where a damaged file found by this load was set aside (else null).
Plugin make_store_plugin(std::filesystem::path folder);

}  // namespace vv
