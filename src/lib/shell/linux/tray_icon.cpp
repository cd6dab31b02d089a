/*
 * Builds a status-area icon whose menu entries call one shared handler with their own id. Creation
 * writes the picture to disk first, then builds the menu, and makes the indicator last, since it
 * needs both. GTK callbacks hold raw pointers to the entries, and those point back to the
 * TrayIcon, so the object stays at one heap address for its whole life.
 */
#include "lib/shell/linux/tray_icon.hpp"

#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>

#include "lib/shell/linux/signal.hpp"

namespace vv::gtk {
namespace {

// The indicator takes its picture from a file: the icon is written once per start into the
// user's cache folder.
std::expected<std::filesystem::path, std::string> write_icon_file(const std::string& id,
                                                                  const IconImage& icon) {
  const std::filesystem::path folder = std::filesystem::path(g_get_user_cache_dir()) / id;
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) return std::unexpected("cannot create " + folder.string() + ": " + error.message());
  const std::filesystem::path file = folder / "tray-icon.png";
  // The pixbuf borrows the pixels without copying them, so `icon` must stay alive until the unref
  // below. Rows are packed at four bytes a pixel: a width of 32 gives a stride of 128.
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width,
                               icon.height, icon.width * 4, nullptr, nullptr);
  GError* failure = nullptr;
  const bool saved = gdk_pixbuf_save(pixbuf, file.c_str(), "png", &failure, nullptr);
  g_object_unref(pixbuf);
  if (!saved) {
    std::string text = failure ? failure->message : "unknown error";
    if (failure) g_error_free(failure);
    return std::unexpected("cannot write the tray icon: " + text);
  }
  return file;
}

}  // namespace

std::expected<std::unique_ptr<TrayIcon>, std::string> TrayIcon::create(
    const std::string& id, const IconImage& icon, std::vector<TrayMenuItem> menu,
    TrayMenuHandler handler, App& app) {
  auto file = write_icon_file(id, icon);
  if (!file) return std::unexpected(file.error());

  // From here an early return runs the destructor, which skips whatever is still null.
  std::unique_ptr<TrayIcon> tray(new TrayIcon);
  tray->handler_ = std::move(handler);
  tray->app_ = &app;
  tray->menu_ = gtk_menu_new();
  // A new widget's reference is floating; sinking it makes this object an owner, matched by the
  // unref in the destructor.
  g_object_ref_sink(tray->menu_);
  for (TrayMenuItem& item : menu) {
    GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
    // Entries are allocated one by one because the signal keeps the address: growth of the vector
    // moves the pointers, not the entries.
    tray->entries_.push_back(std::make_unique<Entry>(Entry{std::move(item.id), tray.get()}));
    connect_signal(widget, "activate", signal_handler([](GtkMenuItem*, gpointer data) {
                     auto* entry = static_cast<Entry*>(data);
                     entry->owner->handler_(*entry->owner->app_, entry->id);
                   }),
                   tray->entries_.back().get());
    gtk_widget_show(widget);
    gtk_menu_shell_append(GTK_MENU_SHELL(tray->menu_), widget);
  }

  AppIndicator* indicator =
      app_indicator_new(id.c_str(), file->c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
  if (!indicator) return std::unexpected("cannot create the tray icon");
  tray->indicator_ = G_OBJECT(indicator);
  app_indicator_set_menu(indicator, GTK_MENU(tray->menu_));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  return tray;
}

// The members, with the entries and the handler, are destroyed after this body, so the references
// to the indicator and menu are dropped first.
TrayIcon::~TrayIcon() {
  if (indicator_) g_object_unref(indicator_);
  if (menu_) g_object_unref(menu_);
}

}  // namespace vv::gtk
