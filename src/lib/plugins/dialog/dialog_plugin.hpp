#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "lib/plugins/dialog/picked_files.hpp"
#include "lib/plugins/plugin.hpp"

namespace vv {

// The dialog plugin: open and save (the desktop's file dialogs), ask and confirm (message
// dialogs), each shown by App::dialogs on the main loop while the command waits. Every path a
// file dialog returns is admitted to `picked`.
Plugin make_dialog_plugin(std::shared_ptr<PickedFiles> picked);

// The largest file that `read_file` hands to the page (the page reads skins, a few KiB).
inline constexpr std::uint64_t kMaxReadFileBytes = 4 * 1024 * 1024;

// The file-system plugin's `read_file`: the bytes (Base64) of a path in `picked`, else
// "forbidden path: " + path. A file over `kMaxReadFileBytes` is refused before it is read.
Plugin make_fs_plugin(std::shared_ptr<PickedFiles> picked);

// A glob that matches names ending in "." + `extension` in any letter case ("png" ->
// "*.[pP][nN][gG]").
std::string extension_pattern(const std::string& extension);

}  // namespace vv
