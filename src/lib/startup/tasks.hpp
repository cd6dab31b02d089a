#pragma once

#include <functional>

namespace vv {

// Runs `task` on a thread of its own, detached; nobody waits for it. Tasks still running when
// the program exits are abandoned (the process ends without unwinding them).
void spawn_task(std::function<void()> task);

}  // namespace vv
