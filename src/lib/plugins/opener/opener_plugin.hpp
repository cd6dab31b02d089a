#pragma once

#include "lib/plugins/plugin.hpp"

namespace vv {

// The opener plugin: `open_url {url}` opens an address that the command's scope admits with the
// system's default program ("Not allowed to open url " + url otherwise); `reveal_item_in_dir
// {path}` or `{paths}` shows files in the desktop's file manager.
Plugin make_opener_plugin();

}  // namespace vv
