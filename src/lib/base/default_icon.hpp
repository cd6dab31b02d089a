#pragma once

#include <span>

namespace vv {

// The default window icon (also the tray icon): 8-bit RGBA rows from the top, no padding.
struct IconImage {
  int width = 0;
  int height = 0;
  std::span<const unsigned char> rgba;
};

// Generated from icons/icon.png when the program is built.
IconImage default_window_icon();

}  // namespace vv
