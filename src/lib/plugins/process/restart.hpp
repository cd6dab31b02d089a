#pragma once

#include <functional>
#include <string>
#include <vector>

namespace vv {

// Steps that must run before the program replaces itself (release the single-instance lock,
// write pending files); run in the order they were added. Descriptors opened close-on-exec are
// released by the replacement itself.
void add_restart_preparation(std::function<void()> step);

// The program's arguments as it was started (after its name).
std::vector<std::string> program_arguments();

// Runs `before` and the added preparations, flushes the log, and replaces the process with a new
// start of the program's file (`program_path()`) with the same arguments and environment.
// Returns only when that fails, with the error's text.
std::string restart_program(const std::function<void()>& before);

}  // namespace vv
