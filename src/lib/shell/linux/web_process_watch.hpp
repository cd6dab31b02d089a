#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <string>

namespace vv::gtk {

// How often the page is loaded again after its web process ended: at most kMaxPageReloads times
// within kPageReloadWindow. A process that ends once more within that time is not started again.
inline constexpr int kMaxPageReloads = 3;
inline constexpr std::chrono::minutes kPageReloadWindow{5};

// Watches the web process of `view`: when it ends (a crash, the system's out-of-memory killer),
// the end and its reason are logged and `page_uri` is loaded again, so the page starts as after a
// reload. Past the limit above the launcher records it, stops reloading and tells the user in a
// dialog over `window`; closing the dialog closes the window.
void watch_web_process(WebKitWebView* view, GtkWindow* window, std::string page_uri);

}  // namespace vv::gtk
