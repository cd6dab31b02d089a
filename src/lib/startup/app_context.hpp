#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/assets/asset_table.hpp"
#include "lib/base/default_icon.hpp"
#include "lib/base/updater_config.hpp"
#include "lib/shell/window_config.hpp"

namespace vv {

struct PackageInfo {
  std::string name;
  std::string version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// Everything static the shell runs with, compiled into the program.
struct AppContext {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;
  UpdaterConfig updater;
  PackageInfo package;
  IconImage default_icon;
  AssetTable assets;
};

// Assembles the context from the program's constants; no file or network access.
std::expected<AppContext, std::string> build_app_context();

// Runs build_app_context on a thread of its own with an 8 MiB stack and waits for it. The error
// names what failed (the thread could not be created, or the construction failed).
std::expected<AppContext, std::string> build_app_context_on_own_thread();

}  // namespace vv
