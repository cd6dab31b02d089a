/*
 * Copies the shell's values out of the context and makes the web engine's two folders before the
 * shell is started with their paths.
 */
#include "lib/startup/shell_config.hpp"

#include "lib/base/identity.hpp"
#include "lib/base/log.hpp"
#include "lib/base/private_files.hpp"

namespace vv {

ShellConfig shell_config(const AppContext& context) {
  ShellConfig config{
      .identifier = context.identifier,
      .windows = context.windows,
      .icon = context.default_icon,
      .web_data_folder = app_data_dir() / "webview",
      .web_cache_folder = app_data_dir() / "webview-cache",
  };
  // A failure on the first folder does not keep the second from being tried.
  for (const auto& folder : {config.web_data_folder, config.web_cache_folder})
    if (auto made = make_private_folder(folder); !made) log::warn(log::kMain, made.error());
  return config;
}

}  // namespace vv
