/*
 * Runs each task on its own detached thread, which nothing can join; an exception leaving the task
 * terminates the process.
 */
#include "lib/startup/tasks.hpp"

#include <thread>

namespace vv {

void spawn_task(std::function<void()> task) { std::thread(std::move(task)).detach(); }

}  // namespace vv
