#pragma once

#include <string>
#include <string_view>

namespace vv::gtk {

// The name under which the page posts its calls (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view kBridgeHandler = "voviverevu";

// The script injected at document start into the top frame of the application's page. It
// defines window.__VOVIVEREVU__ with invoke(command, args) and listen(event, handler), and the
// __emit(event, payload) that the native side calls for events. Every call carries `token`, which
// only this script knows: a message without it did not come from the top frame's bridge.
std::string bridge_script(std::string_view token);

// The call that hands one event to the page's listeners; `event_json` and `payload_json` are
// JSON texts.
std::string emit_script(std::string_view event_json, std::string_view payload_json);

}  // namespace vv::gtk
