#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

namespace vv {

inline constexpr const char* kNoDisplay = "no display";
inline constexpr const char* kNoPointer = "no pointer";

struct ScreenPoint {
  int x = 0, y = 0;
};

struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};

// One monitor in logical pixels.
struct Monitor {
  std::optional<std::string> name;  // the model, when the system knows it
  ScreenRect area;
  ScreenRect work_area;  // without panels and docks
  int scale_factor = 1;
};

// The monitors and the pointer as the display reports them. Main loop only; every query fails
// with kNoDisplay when there is no display.
class Displays {
 public:
  virtual ~Displays() = default;
  template <class T>
  using Result = std::expected<T, std::string>;

  virtual Result<std::vector<Monitor>> monitors() = 0;
  // Each nothing when the display names none.
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::optional<Monitor>>
  monitor_of_main_window() = 0;  // nothing while it is hidden
  virtual Result<std::optional<Monitor>> monitor_at(int x, int y) = 0;
  // The pointer's position on the screen; kNoPointer without one.
  virtual Result<ScreenPoint> pointer_position() = 0;
};

}  // namespace vv
