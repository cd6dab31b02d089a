#pragma once

#include <gtk/gtk.h>

#include <functional>

namespace vv::gtk {

// Main loop only: the application's main window while it is shown, else nullptr.
using ShownMainWindow = std::function<GtkWindow*()>;

}  // namespace vv::gtk
