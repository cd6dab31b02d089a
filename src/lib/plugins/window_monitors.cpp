#include <gtk/gtk.h>

#include <chrono>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/window_monitors.hpp"
#include "lib/shell/main_loop_call.hpp"

namespace vv {
namespace {

// {name, position: {x, y}, size: {width, height}, workArea: {position, size}, scaleFactor},
// in logical pixels.
Json describe(GdkMonitor* monitor) {
  if (!monitor) return nullptr;
  GdkRectangle area{}, work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model ? Json(model) : Json()},
              {"position", {{"x", area.x}, {"y", area.y}}},
              {"size", {{"width", area.width}, {"height", area.height}}},
              {"workArea", {{"position", {{"x", work.x}, {"y", work.y}}}, {"size", {{"width", work.width}, {"height", work.height}}}}},
              {"scaleFactor", gdk_monitor_get_scale_factor(monitor)}};
}

GdkWindow* toplevel_window() {
  GList* windows = gtk_window_list_toplevels();
  GdkWindow* found = nullptr;
  for (GList* item = windows; item && !found; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && gtk_widget_get_visible(GTK_WIDGET(window)))
      found = gtk_widget_get_window(GTK_WIDGET(window));
  }
  g_list_free(windows);
  return found;
}

using DisplayQuery = std::function<Answer(GdkDisplay*, const Json& args)>;

// How long a query may wait for the main loop.
constexpr std::chrono::seconds kDisplayAnswerLimit{10};

// Runs the query on the main loop, which owns the display.
CommandHandler on_display(DisplayQuery query) {
  return [query = std::move(query)](const Json& args, CommandContext& context) -> Answer {
    auto answer = call_on_main_loop<Answer>(
        context.app,
        [query, args](std::function<void(Answer)> reply) {
          GdkDisplay* display = gdk_display_get_default();
          reply(display ? query(display, args) : reject("no display"));
        },
        kDisplayAnswerLimit);
    if (!answer) return reject(answer.error());
    return std::move(*answer);
  };
}

}  // namespace

std::vector<PluginCommand> window_monitor_commands() {
  return {
      {"available_monitors", on_display([](GdkDisplay* display, const Json&) {
         Json list = Json::array();
         for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) list.push_back(describe(gdk_display_get_monitor(display, i)));
         return resolve(std::move(list));
       })},
      {"primary_monitor", on_display([](GdkDisplay* display, const Json&) {
         return resolve(describe(gdk_display_get_primary_monitor(display)));
       })},
      {"current_monitor", on_display([](GdkDisplay* display, const Json&) {
         GdkWindow* window = toplevel_window();
         return resolve(window ? describe(gdk_display_get_monitor_at_window(display, window)) : Json());
       })},
      {"monitor_from_point", on_display([](GdkDisplay* display, const Json& args) -> Answer {
         auto x = required_arg<double>(args, "x");
         if (!x) return reject(x.error());
         auto y = required_arg<double>(args, "y");
         if (!y) return reject(y.error());
         return resolve(describe(gdk_display_get_monitor_at_point(display, static_cast<int>(*x), static_cast<int>(*y))));
       })},
      {"cursor_position", on_display([](GdkDisplay* display, const Json&) -> Answer {
         GdkSeat* seat = gdk_display_get_default_seat(display);
         GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
         if (!pointer) return reject("no pointer");
         int x = 0, y = 0;
         gdk_device_get_position(pointer, nullptr, &x, &y);
         return resolve(Json{{"x", x}, {"y", y}});
       })},
  };
}

}  // namespace vv
