/*
 * Hands closures to the default GLib main context through idle sources.
 */
#include "lib/shell/linux/main_loop.hpp"

#include <glib.h>

namespace vv::gtk {

void post_to_main_loop(std::function<void()> task) {
  auto* queued = new std::function<void()>(std::move(task));
  // The destroy notify frees the heap copy, so it goes even if the source is removed without
  // running.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      queued, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

bool on_main_loop() { return g_main_context_is_owner(g_main_context_default()); }

}  // namespace vv::gtk
