#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/plugins/plugin.hpp"
#include "support/recording_app.hpp"

namespace vv::plugin_testing {

using vv::testing::RecordingApp;

inline CallOrigin main_origin() { return CallOrigin{.window_label = "main", .top_frame = true, .local = true}; }

// Runs one command of `plugin` as the page in `main` would call it, with the given scope and the
// runner's stop.
inline Answer call(const Plugin& plugin, std::string_view command, const Json& args, App& app,
                   std::vector<Json> allow = {}, std::vector<Json> deny = {}, std::stop_token stop = {}) {
  const CallOrigin origin = main_origin();
  CommandContext context{app, origin, std::move(allow), std::move(deny), std::move(stop)};
  for (const PluginCommand& entry : plugin.commands)
    if (entry.name == command) return entry.handler(args, context);
  return reject("no such command in the test plugin: " + std::string(command));
}

}  // namespace vv::plugin_testing
