#pragma once

#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Test builds only (VOVIVEREVU_AUTOMATION): a few commands that let the window tests see the
// bridge and the window from the page, answered on a worker thread:
//   automation_echo            resolves with its arguments
//   automation_emit            {event, payload}: sends that page event, resolves with null
//   automation_window_state    the window `main` as the back end sees it
// Takes the invocation and returns true when it is one of them and comes from the application's
// page; in other builds always false.
bool automation_command(Invocation& invocation, App& app);

}  // namespace vv
