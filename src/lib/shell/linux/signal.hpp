#pragma once

#include <glib-object.h>

namespace vv::gtk {

// A capture-less lambda as a GObject signal handler: connect_signal(o, "x", signal_handler([](...)
// {...}), data).
template <typename Lambda>
GCallback signal_handler(Lambda lambda) {
  return reinterpret_cast<GCallback>(+lambda);
}

// g_signal_connect as a function, so that a lambda with commas can be passed to it.
inline gulong connect_signal(gpointer instance, const char* signal, GCallback callback,
                             gpointer data) {
  return g_signal_connect_data(instance, signal, callback, data, nullptr, GConnectFlags(0));
}

}  // namespace vv::gtk
