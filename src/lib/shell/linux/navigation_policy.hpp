#pragma once

#include <webkit2/webkit2.h>

#include "lib/shell/desktop.hpp"

namespace vv::gtk {

// Keeps the view's main frame on the application's origin: a main-frame navigation elsewhere is
// cancelled, and a link the user followed to an http, https, mailto or tel address is opened with
// the system's default program (`desktop`, which outlives the view) instead. Requests for new windows are refused the same way.
// Sub-frames (a video, a news picture frame) load what they like, except the application's own
// origin: a frame taken there, by whatever script, is stopped.
void install_navigation_policy(WebKitWebView* view, Desktop& desktop);

}  // namespace vv::gtk
