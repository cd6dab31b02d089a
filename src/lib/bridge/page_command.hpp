#pragma once

#include <string>

#include "lib/plugins/call_lanes.hpp"
#include "lib/plugins/plugin.hpp"

namespace vv {

// One command that the page calls by its name, as the command table holds it.
struct PageCommand {
  std::string name;  // "<plugin>.<command>" for a plugin's, the bare name for the application's own
  CommandHandler handler;
  CallLane lane = CallLane::own;
  std::string queue = {};  // the queue of a `CallLane::queued` command
  // Admitted only by the page command permissions (the plugins' commands); the application's own
  // commands are not subject to them.
  bool needs_permission = true;
};

}  // namespace vv
