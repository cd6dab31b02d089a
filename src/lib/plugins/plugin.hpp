#pragma once

#include <functional>
#include <stop_token>
#include <string>
#include <vector>

#include "lib/json.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// What a page command receives besides its arguments: the application, where the call came
// from, the scope entries the permission check found for it (allow and deny lists of objects
// such as {"url": "https://*.example.org"}; empty for the application's own commands) and the
// runner's stop, requested when the back end shuts down: a command that waits (on the network, on
// a launch's steps) ends its wait once it is.
struct CommandContext {
  App& app;
  const CallOrigin& origin;
  std::vector<Json> allow;
  std::vector<Json> deny;
  std::stop_token stop = {};
};

// A page command runs on a worker thread and returns its answer; a refusal is a JSON string.
using CommandHandler = std::function<Answer(const Json& args, CommandContext& context)>;

struct PluginCommand {
  std::string name;  // the command word; the page calls "<plugin>.<name>"
  CommandHandler handler;
};

struct Plugin {
  std::string name;  // e.g. "store"
  std::vector<PluginCommand> commands;
  // Runs when the host ends and before a restart (writes pending files, stops threads); may be
  // empty.
  std::function<void()> shutdown = {};
};

}  // namespace vv
