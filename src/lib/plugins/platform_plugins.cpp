#include "lib/plugins/platform_plugins.hpp"

#include "lib/identity.hpp"
#include "lib/plugins/store/store_plugin.hpp"

namespace vv {

std::vector<Plugin> make_platform_plugins(const PermissionTable& table, std::function<void()> before_restart) {
  std::vector<Plugin> plugins;
  plugins.push_back(make_unavailable_plugin(table, "fs"));
  plugins.push_back(make_unavailable_plugin(table, "dialog"));
  plugins.push_back(make_sysinfo_plugin());
  plugins.push_back(make_process_plugin(std::move(before_restart)));
  plugins.push_back(make_unavailable_plugin(table, "updater"));
  plugins.push_back(make_log_plugin());
  plugins.push_back(make_store_plugin(app_data_dir()));
  plugins.push_back(make_unavailable_plugin(table, "http"));
  plugins.push_back(make_os_plugin());
  plugins.push_back(make_unavailable_plugin(table, "opener"));
  plugins.push_back(make_unavailable_plugin(table, "discord"));
  // The shell's own commands.
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_event_plugin());
  plugins.push_back(make_path_plugin());
  plugins.push_back(make_window_plugin());
  for (const char* name : {"image", "menu", "tray", "webview", "resources"})
    plugins.push_back(make_unavailable_plugin(table, name));
  return plugins;
}

}  // namespace vv
