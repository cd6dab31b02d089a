/*
 * Builds the plugins in a fixed order and gives each the settings it needs. Most are made
 * independently; the file and dialog plugins share one object, and the updater and HTTP plugins
 * receive the same user agent. The last names in the list get plugins that only report their
 * commands as unavailable.
 */
#include "lib/plugins/platform_plugins.hpp"

#include "lib/base/identity.hpp"
#include "lib/base/settings.hpp"
#include "lib/plugins/dialog/dialog_plugin.hpp"
#include "lib/plugins/discord/discord_plugin.hpp"
#include "lib/plugins/http/http_plugin.hpp"
#include "lib/plugins/opener/opener_plugin.hpp"
#include "lib/plugins/process/program_path.hpp"
#include "lib/plugins/store/store_plugin.hpp"
#include "lib/plugins/updater/updater_plugin.hpp"

namespace vv {

std::vector<Plugin> make_platform_plugins(const PermissionTable& table, const UpdaterConfig& updater,
                                          std::function<void()> before_restart) {
  const Settings& settings = compiled_settings();
  std::vector<Plugin> plugins;
  // Both plugins must receive this same object: with one each, what is recorded through one would
  // not be seen by the other.
  const auto picked = std::make_shared<PickedFiles>();
  plugins.push_back(make_fs_plugin(picked));
  plugins.push_back(make_dialog_plugin(picked));
  plugins.push_back(make_sysinfo_plugin());
  plugins.push_back(make_process_plugin(std::move(before_restart)));
  // An unknown program path becomes an empty path here, so the list is still built.
  plugins.push_back(make_updater_plugin(updater, UpdateTarget{
      .program = program_path().value_or(std::filesystem::path()),
      .current_version = std::string(kVersion),
      .platform = std::string(update_platform()),
      .allow_http_loopback = settings.allow_http_loopback,
      .proxy = std::nullopt,
      .user_agent = std::string(kUserAgent),
  }));
  plugins.push_back(make_log_plugin());
  plugins.push_back(make_store_plugin(app_data_dir()));
  plugins.push_back(make_http_plugin(FetchOptions{.proxy = std::nullopt, .user_agent = std::string(kUserAgent)}));
  plugins.push_back(make_os_plugin());
  plugins.push_back(make_opener_plugin());
  plugins.push_back(make_discord_plugin());
  // The shell's own commands.
  plugins.push_back(make_app_plugin());
  plugins.push_back(make_event_plugin());
  plugins.push_back(make_path_plugin());
  plugins.push_back(make_window_plugin());
  // These plugins take their command names from the permission table, so it has to be passed along
  // with the plugin's name.
  for (const char* name : {"image", "menu", "tray", "webview", "resources"})
    plugins.push_back(make_unavailable_plugin(table, name));
  return plugins;
}

}  // namespace vv
