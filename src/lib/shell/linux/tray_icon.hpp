#pragma once

#include <gtk/gtk.h>

#include <expected>
#include <memory>
#include <string>
#include <vector>

#include "lib/base/default_icon.hpp"
#include "lib/shell/setup.hpp"

namespace vv::gtk {

// The status-area icon with its menu (StatusNotifierItem through libayatana-appindicator). The
// icon stays registered while this object lives.
class TrayIcon {
 public:
  static std::expected<std::unique_ptr<TrayIcon>, std::string> create(
      const std::string& id, const IconImage& icon, std::vector<TrayMenuItem> menu,
      TrayMenuHandler handler, App& app);
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

 private:
  TrayIcon() = default;
  struct Entry {
    std::string id;
    TrayIcon* owner;
  };
  GObject* indicator_ = nullptr;
  GtkWidget* menu_ = nullptr;
  std::vector<std::unique_ptr<Entry>> entries_;
  TrayMenuHandler handler_;
  App* app_ = nullptr;
};

}  // namespace vv::gtk
