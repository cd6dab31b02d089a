/*
 * Implements the Displays queries on GDK, where only monitor_of_main_window needs more than the
 * default display: it calls the stored main_window_ each time, so it follows the window's current
 * state.
 */
#pragma once

#include "lib/shell/displays.hpp"
#include "lib/shell/linux/parent_window.hpp"

namespace vv::gtk {

// The monitors and the pointer of GDK's default display.
class GdkDisplays final : public Displays {
 public:
  explicit GdkDisplays(ShownMainWindow main_window) : main_window_(std::move(main_window)) {}

  Result<std::vector<Monitor>> monitors() override;
  Result<std::optional<Monitor>> primary_monitor() override;
  Result<std::optional<Monitor>> monitor_of_main_window() override;
  Result<std::optional<Monitor>> monitor_at(int x, int y) override;
  Result<ScreenPoint> pointer_position() override;

 private:
  ShownMainWindow main_window_;
};

}  // namespace vv::gtk
