#pragma once

#include <functional>

namespace vv::gtk {

// Queues `task` to run on the main loop's thread (the default GLib main context); callable from
// any thread, never runs the task before returning. The one way results reach GTK and WebKit.
void post_to_main_loop(std::function<void()> task);

// True on the thread that runs the main loop.
bool on_main_loop();

}  // namespace vv::gtk
