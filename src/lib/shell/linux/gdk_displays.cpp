/*
 * Answers questions about monitors and the pointer by asking GDK anew at each call, with nothing
 * cached. Every query passes through on_display, which turns a missing display into an error,
 * while a missing monitor is a successful but empty answer.
 */
#include "lib/shell/linux/gdk_displays.hpp"

namespace vv::gtk {
namespace {

ScreenRect rect(const GdkRectangle& area) { return {area.x, area.y, area.width, area.height}; }

// Accepts null, so callers can pass on GDK's result unchecked. GDK keeps ownership of the monitor
// and of the model text, which is copied here.
std::optional<Monitor> describe(GdkMonitor* monitor) {
  if (!monitor) return std::nullopt;
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Monitor{.name = model ? std::optional<std::string>(model) : std::nullopt,
                 .area = rect(area),
                 .work_area = rect(work),
                 .scale_factor = gdk_monitor_get_scale_factor(monitor)};
}

// The query's answer on the default display, or kNoDisplay.
template <class Query>
auto on_display(Query query) -> Displays::Result<decltype(query(nullptr))> {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return std::unexpected(kNoDisplay);
  return query(display);
}

}  // namespace

Displays::Result<std::vector<Monitor>> GdkDisplays::monitors() {
  return on_display([](GdkDisplay* display) {
    std::vector<Monitor> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
      if (auto monitor = describe(gdk_display_get_monitor(display, i)))
        list.push_back(std::move(*monitor));
    }
    return list;
  });
}

Displays::Result<std::optional<Monitor>> GdkDisplays::primary_monitor() {
  return on_display(
      [](GdkDisplay* display) { return describe(gdk_display_get_primary_monitor(display)); });
}

Displays::Result<std::optional<Monitor>> GdkDisplays::monitor_of_main_window() {
  return on_display([this](GdkDisplay* display) -> std::optional<Monitor> {
    GtkWindow* window = main_window_();
    // A GTK window has no GdkWindow until it is realized, so both a null window and an unrealized
    // one give an empty answer.
    GdkWindow* surface = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    if (!surface) return std::nullopt;
    return describe(gdk_display_get_monitor_at_window(display, surface));
  });
}

Displays::Result<std::optional<Monitor>> GdkDisplays::monitor_at(int x, int y) {
  return on_display([x, y](GdkDisplay* display) {
    return describe(gdk_display_get_monitor_at_point(display, x, y));
  });
}

Displays::Result<ScreenPoint> GdkDisplays::pointer_position() {
  // The result has two layers: the outer one fails without a display, and the inner pointer is
  // null without a seat or a pointing device. They are checked in that order because the inner one
  // can be read only when the outer one holds a value.
  auto pointer = on_display([](GdkDisplay* display) {
    GdkSeat* seat = gdk_display_get_default_seat(display);
    return seat ? gdk_seat_get_pointer(seat) : nullptr;
  });
  if (!pointer) return std::unexpected(pointer.error());
  if (!*pointer) return std::unexpected(kNoPointer);
  ScreenPoint point;
  gdk_device_get_position(*pointer, nullptr, &point.x, &point.y);
  return point;
}

}  // namespace vv::gtk
