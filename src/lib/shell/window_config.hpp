#pragma once

#include <string>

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

}  // namespace vv
