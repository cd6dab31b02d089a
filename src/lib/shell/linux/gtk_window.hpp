#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <utility>

#include "lib/base/default_icon.hpp"
#include "lib/shell/window.hpp"
#include "lib/shell/window_config.hpp"

namespace vv::gtk {

// One top-level window holding the page's web view. Every request is carried out on the main
// loop; the GTK objects are used only there.
class NativeWindow final : public Window {
 public:
  // Makes the window from its configuration (not yet shown) around `view`.
  NativeWindow(const WindowConfig& config, const IconImage& icon, WebKitWebView* view);
  ~NativeWindow() override;
  NativeWindow(const NativeWindow&) = delete;
  NativeWindow& operator=(const NativeWindow&) = delete;

  std::string label() const override { return label_; }
  void show() override;
  void hide() override;
  void set_focus() override;
  void minimize() override;
  void close() override;
  void toggle_maximize() override;
  void set_fullscreen(bool on) override;
  void start_dragging() override;
  State state() const override;

  // Main loop only.
  GtkWidget* widget() const { return window_; }
  WebKitWebView* view() const { return view_; }
  // Forgets the GTK objects once the window is destroyed; later requests do nothing.
  void forget_widgets();
  // Runs on a request to close, before the window closes: GTK keeps a window open while a modal
  // dialog holds the input, so the dialogs go first.
  void set_before_close(std::function<void()> step) { before_close_ = std::move(step); }

 private:
  void on_main(std::function<void(GtkWidget*)> action);
  State read_state() const;
  // A view narrower or lower than the page's own size (the configured minimum) shows the page
  // zoomed out, so that all of it stays visible.
  void fit_page(int width, int height);

  std::string label_;
  GtkWidget* window_ = nullptr;
  WebKitWebView* view_ = nullptr;
  int page_width_ = 0, page_height_ = 0;
  std::function<void()> before_close_;
  // The pointer button held down in the view, for a drag started by the page.
  struct Press {
    guint button = 0;
    int x_root = 0, y_root = 0;
    guint32 time = 0;
  } press_;
};

}  // namespace vv::gtk
