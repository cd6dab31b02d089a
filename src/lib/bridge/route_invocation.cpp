/*
 * Checks where a call comes from before the command table sees it, so a refused caller gets the
 * same text whether or not the command exists.
 */
#include "lib/bridge/route_invocation.hpp"

#include <utility>

namespace vv {

void route_invocation(Invocation invocation, CommandTable& commands) {
  const CallOrigin& origin = invocation.origin;
  if (origin.window_label != "main" || !origin.top_frame || !origin.local) {
    invocation.answer(reject("Command " + invocation.command + " not allowed from this frame"));
    return;
  }
  commands.dispatch(std::move(invocation));
}

}  // namespace vv
