#pragma once

#include <memory>

#include "lib/plugins/host.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv {

// Routes one page call, on the main loop. Calls are accepted only from the top frame of the
// application's own page in the window `main`; any other is refused. A name with a "." is a
// plugin command (the plugin host checks its permission); any other is an own command, refused
// with "command <name> not found" when the dispatcher does not know it; `client` is the shared
// HTTP client for the own commands (nullptr before the setup step has made it). Answers exactly
// once.
void route_invocation(Invocation invocation, App& app, PluginHost& plugins,
                      std::shared_ptr<tarnwick::http::Client> client);

}  // namespace vv
