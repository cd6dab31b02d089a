#pragma once

#include "lib/bridge/command_table.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Hands one page call, on the main loop, to `commands`. Calls are accepted only from the top
// frame of the application's own page in the window `main`; any other is refused with
// "Command <name> not allowed from this frame". Answers exactly once.
void route_invocation(Invocation invocation, CommandTable& commands);

}  // namespace vv
