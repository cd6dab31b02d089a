#pragma once

#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace vv {

// The page's side of the bridge, injected at document start into the top frame of the
// application's page, in the page's own world. It defines window.__VOVIVEREVU__ with
// invoke(command, args) and listen(event, handler), and the __emit(event, payload) that the
// native side calls for events. Each call goes to the web view's channel as an event on the
// document (lib/shell/page_channel.hpp).
std::string bridge_script();

// The call that hands one event to the page's listeners.
std::string emit_script(std::string_view event, const Json& payload);

}  // namespace vv
