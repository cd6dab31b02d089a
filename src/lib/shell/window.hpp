#pragma once

#include <optional>
#include <string>

namespace vv {

// What the back end and the plugins ask of one native window. Implementations marshal every
// call to the main loop; each may be called from any thread. Requests that cannot be carried
// out are ignored (there is no error to report).
class Window {
 public:
  virtual ~Window() = default;
  virtual std::string label() const = 0;

  virtual void show() = 0;
  virtual void hide() = 0;
  virtual void set_focus() = 0;
  virtual void minimize() = 0;
  virtual void close() = 0;
  virtual void toggle_maximize() = 0;
  virtual void set_fullscreen(bool on) = 0;
  // Starts a move by the pointer (the page's drag region); no-op without a pressed button.
  virtual void start_dragging() = 0;

  struct State {
    bool visible = false, focused = false, maximized = false, minimized = false, fullscreen = false;
    bool decorated = false, resizable = true, maximizable = true, minimizable = true, closable = true;
    bool enabled = true;
    int x = 0, y = 0;                   // outer position, logical pixels
    int width = 0, height = 0;          // inner size, logical pixels
    int outer_width = 0, outer_height = 0;
    double scale_factor = 1.0;
    std::string title;
    std::string theme;                  // "light" or "dark"
  };
  virtual State state() const = 0;
};

}  // namespace vv
