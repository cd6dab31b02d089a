#include "lib/bridge/route_invocation.hpp"

#include <string>
#include <utility>

#include "lib/own_commands/dispatch_command.hpp"

namespace vv {

void route_invocation(Invocation invocation, App& app, PluginHost& plugins,
                      std::shared_ptr<tarnwick::http::Client> client) {
  const CallOrigin& origin = invocation.origin;
  if (origin.window_label != "main" || !origin.top_frame || !origin.local) {
    invocation.answer(reject("Command " + invocation.command + " not allowed from this frame"));
    return;
  }
  if (invocation.command.find('.') != std::string::npos) {
    plugins.dispatch(std::move(invocation));
    return;
  }
  if (!dispatch_command(invocation, app, std::move(client))) {
    invocation.answer(reject("command " + invocation.command + " not found"));
  }
}

}  // namespace vv
