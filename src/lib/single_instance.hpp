#pragma once

#include <string>
#include <vector>

#include "lib/shell/app.hpp"

namespace vv {

// Before the window exists. True when another instance of the launcher already runs: it has been
// handed this start's arguments and working folder, and this process then exits with code 0.
bool hand_over_to_running_instance(const std::vector<std::string>& args);

// In the first instance, once the window `main` exists (main loop): from now on, later starts
// are answered on the main loop.
void serve_later_starts(App& app);

}  // namespace vv
