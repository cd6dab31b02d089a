#pragma once

#include <vector>

#include "lib/base/updater_config.hpp"
#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/plugin.hpp"

namespace vv {

// The platform plugins in their registration order, each with its command table; the updater
// works with `updater` (the application context's settings, which outlive the plugins).
std::vector<Plugin> make_platform_plugins(const PermissionTable& table, const UpdaterConfig& updater,
                                          std::function<void()> before_restart);

Plugin make_app_plugin();
Plugin make_log_plugin();
Plugin make_event_plugin();
Plugin make_os_plugin();
Plugin make_path_plugin();
Plugin make_sysinfo_plugin();
Plugin make_window_plugin();
// `before_restart` writes what the other plugins hold before the program replaces itself.
Plugin make_process_plugin(std::function<void()> before_restart);
// The shell's own commands that the page does not use (menus, images, tray, web views,
// resources): every command of `plugin` in the table answers that it is not available here.
Plugin make_unavailable_plugin(const PermissionTable& table, std::string plugin);

}  // namespace vv
