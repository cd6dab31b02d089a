#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "lib/assets/asset_table.hpp"
#include "lib/base/default_icon.hpp"
#include "lib/base/updater_config.hpp"

namespace vv {

// One window of the application, as the shell creates it at start.
struct WindowConfig {
  std::string label;
  std::string url;         // page path under the application's origin
  std::string user_agent;  // sent by the web engine on its own requests only
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool resizable = true;
  bool decorations = true;
  bool transparent = false;
  bool visible = true;
  bool focus = true;
  bool file_drop = true;  // the shell takes dropped files; the page is not replaced by them
  bool zoom_hotkeys = false;
  bool incognito = false;  // false: the web engine's data persists between runs
};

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
