/*
 * Wraps one GTK window around the web view and carries out requests for it on the main loop.
 * Actions are queued through on_main and return at once, while state waits for its answer when
 * called from another thread. Mouse presses in the view are remembered so that the page can start
 * a window drag later, and each new size of the view sets the page's zoom. After forget_widgets
 * both pointers are null and the requests have no effect.
 */
#include "lib/shell/linux/gtk_window.hpp"

#include <algorithm>
#include <future>
#include <memory>
#include <optional>

#include "lib/shell/linux/main_loop.hpp"
#include "lib/shell/linux/signal.hpp"

namespace vv::gtk {
namespace {

// Before the window is realized there is no GdkWindow, and the answer is false.
bool has_state(GtkWidget* window, GdkWindowState flag) {
  GdkWindow* native = gtk_widget_get_window(window);
  return native && (gdk_window_get_state(native) & flag);
}

// The work area, in logical pixels, of the monitor a new window opens on: the primary monitor,
// else the first; nullopt without one.
std::optional<GdkRectangle> opening_work_area(GtkWidget* window) {
  GdkDisplay* display = gtk_widget_get_display(window);
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return std::nullopt;
  GdkRectangle work{};
  gdk_monitor_get_workarea(monitor, &work);
  return work;
}

}  // namespace

// The configured minimum size is also kept as the page's own size, which fit_page compares with
// the view; the limits set below may be smaller.
NativeWindow::NativeWindow(const WindowConfig& config, const IconImage& icon, WebKitWebView* view)
    : label_(config.label),
      view_(view),
      page_width_(config.min_width),
      page_height_(config.min_height) {
  window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  ::GtkWindow* const native = GTK_WINDOW(window_);
  gtk_window_set_title(native, config.title.c_str());
  // Neither the size nor the minimum size exceeds the work area (a small or high-density screen);
  // the page is then zoomed out to fit (fit_page).
  int width = config.width, height = config.height;
  GdkGeometry limits{};
  limits.min_width = config.min_width;
  limits.min_height = config.min_height;
  // With a minimum of 1280x720 and a work area of 1024x600, the limits become 1024x600, so the
  // window still fits the screen. Without a monitor the configured sizes stand.
  if (const auto work = opening_work_area(window_)) {
    width = std::min(width, work->width);
    height = std::min(height, work->height);
    limits.min_width = std::min(limits.min_width, work->width);
    limits.min_height = std::min(limits.min_height, work->height);
  }
  gtk_window_set_default_size(native, width, height);
  gtk_window_set_geometry_hints(native, nullptr, &limits, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(native, config.resizable);
  gtk_window_set_decorated(native, config.decorations);
  gtk_window_set_accept_focus(native, TRUE);
  gtk_window_set_focus_on_map(native, config.focus);

  if (config.transparent) {
    // The visual has to be chosen before the window is realized. Without an RGBA visual the window
    // keeps its default one.
    if (GdkVisual* visual = gdk_screen_get_rgba_visual(gtk_widget_get_screen(window_))) {
      gtk_widget_set_visual(window_, visual);
    }
    gtk_widget_set_app_paintable(window_, TRUE);
    const GdkRGBA clear{0, 0, 0, 0};
    webkit_web_view_set_background_color(view_, &clear);
  }

  // The pixbuf borrows the pixels without copying them, so `icon` must outlive its use by the
  // window; GtkApp passes the one in its own configuration. A row is width * 4 bytes, one each for
  // red, green, blue and alpha.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  gtk_window_set_icon(native, pixbuf);
  g_object_unref(pixbuf);

  // A drag request from the page carries no GTK event, so the button, root position and time are
  // kept for start_dragging. Returning FALSE lets the view handle the press as usual.
  connect_signal(view_, "button-press-event",
                 signal_handler([](GtkWidget*, GdkEventButton* event, gpointer self) {
                   auto& press = static_cast<NativeWindow*>(self)->press_;
                   press = {event->button, static_cast<int>(event->x_root),
                            static_cast<int>(event->y_root), event->time};
                   return FALSE;
                 }),
                 this);
  connect_signal(view_, "button-release-event",
                 signal_handler([](GtkWidget*, GdkEventButton*, gpointer self) {
                   // A zero button marks that nothing is held; the other fields may stay stale.
                   static_cast<NativeWindow*>(self)->press_.button = 0;
                   return FALSE;
                 }),
                 this);
  connect_signal(view_, "size-allocate",
                 signal_handler([](GtkWidget*, GdkRectangle* area, gpointer self) {
                   static_cast<NativeWindow*>(self)->fit_page(area->width, area->height);
                 }),
                 this);
  gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view_));
  gtk_widget_show(GTK_WIDGET(view_));
}

NativeWindow::~NativeWindow() = default;

// Takes the smaller ratio and never enlarges. For a page of 1280x720 in a view of 1024x600 the
// ratios are 0.8 and 0.83, so the zoom is 0.8. A page size of zero is left out, which also avoids
// dividing by it.
void NativeWindow::fit_page(int width, int height) {
  if (!view_) return;
  double zoom = 1.0;
  if (page_width_ > 0 && width < page_width_) zoom = std::min(zoom, double(width) / page_width_);
  if (page_height_ > 0 && height < page_height_) zoom = std::min(zoom, double(height) / page_height_);
  // Set only on a change, as this runs on each allocation.
  if (zoom != webkit_web_view_get_zoom_level(view_)) webkit_web_view_set_zoom_level(view_, zoom);
}

void NativeWindow::forget_widgets() {
  window_ = nullptr;
  view_ = nullptr;
}

void NativeWindow::on_main(std::function<void(GtkWidget*)> action) {
  // The window object outlives the loop (the application keeps it), so `this` stays valid.
  post_to_main_loop([this, action = std::move(action)] {
    // Checked when the task runs, not when it is queued, since the window may be destroyed in
    // between.
    if (window_) action(window_);
  });
}

void NativeWindow::show() {
  on_main([](GtkWidget* window) { gtk_widget_show(window); });
}
void NativeWindow::hide() {
  on_main([](GtkWidget* window) { gtk_widget_hide(window); });
}
void NativeWindow::set_focus() {
  on_main([](GtkWidget* window) {
    // Presenting would also show a hidden window, so a hidden one is left alone.
    if (gtk_widget_get_visible(window)) gtk_window_present(GTK_WINDOW(window));
  });
}
void NativeWindow::minimize() {
  on_main([](GtkWidget* window) { gtk_window_iconify(GTK_WINDOW(window)); });
}
// Only asks GTK to close; the widget is destroyed later from the loop, and the "destroy" handler
// in GtkApp then ends the application.
void NativeWindow::close() {
  on_main([this](GtkWidget* window) {
    if (before_close_) before_close_();
    gtk_window_close(GTK_WINDOW(window));
  });
}
void NativeWindow::toggle_maximize() {
  on_main([](GtkWidget* window) {
    // Read inside the task, so two quick requests each see the state at their own turn.
    if (gtk_window_is_maximized(GTK_WINDOW(window)))
      gtk_window_unmaximize(GTK_WINDOW(window));
    else
      gtk_window_maximize(GTK_WINDOW(window));
  });
}
void NativeWindow::set_fullscreen(bool on) {
  on_main([on](GtkWidget* window) {
    if (on)
      gtk_window_fullscreen(GTK_WINDOW(window));
    else
      gtk_window_unfullscreen(GTK_WINDOW(window));
  });
}
void NativeWindow::start_dragging() {
  on_main([this](GtkWidget* window) {
    // The button may have been released before this task ran; then there is nothing to drag.
    if (press_.button == 0) return;
    gtk_window_begin_move_drag(GTK_WINDOW(window), static_cast<gint>(press_.button), press_.x_root,
                               press_.y_root, press_.time);
  });
}

Window::State NativeWindow::state() const {
  // Waiting on the loop's own thread would block the very loop that has to run the task, so the
  // state is read directly there.
  if (on_main_loop()) return read_state();
  // Shared because a promise cannot be copied, while the task holding it may have to be. The
  // caller blocks until the loop has run the task.
  auto promise = std::make_shared<std::promise<State>>();
  auto result = promise->get_future();
  post_to_main_loop([this, promise] { promise->set_value(read_state()); });
  return result.get();
}

Window::State NativeWindow::read_state() const {
  State state;
  // Once the window is destroyed, the default values are returned.
  if (!window_) return state;
  ::GtkWindow* const native = GTK_WINDOW(window_);
  state.visible = gtk_widget_get_visible(window_);
  state.focused = gtk_window_is_active(native);
  state.maximized = gtk_window_is_maximized(native);
  state.minimized = has_state(window_, GDK_WINDOW_STATE_ICONIFIED);
  state.fullscreen = has_state(window_, GDK_WINDOW_STATE_FULLSCREEN);
  state.decorated = gtk_window_get_decorated(native);
  state.resizable = gtk_window_get_resizable(native);
  state.maximizable = state.resizable;
  state.closable = gtk_window_get_deletable(native);
  state.enabled = gtk_widget_get_sensitive(window_);
  gtk_window_get_position(native, &state.x, &state.y);
  gtk_window_get_size(native, &state.width, &state.height);
  // Until the window is realized there is no frame to measure, so the outer size equals the inner
  // one.
  state.outer_width = state.width;
  state.outer_height = state.height;
  if (GdkWindow* gdk = gtk_widget_get_window(window_)) {
    GdkRectangle frame{};
    gdk_window_get_frame_extents(gdk, &frame);
    state.outer_width = frame.width;
    state.outer_height = frame.height;
  }
  state.scale_factor = gtk_widget_get_scale_factor(window_);
  state.title = gtk_window_get_title(native) ? gtk_window_get_title(native) : "";
  gboolean dark = FALSE;
  // Reads the application's preference for a dark variant, not the name of the theme in use.
  g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
  state.theme = dark ? "dark" : "light";
  return state;
}

}  // namespace vv::gtk
