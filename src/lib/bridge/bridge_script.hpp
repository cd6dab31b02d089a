#pragma once

#include <string>
#include <string_view>

namespace vv::gtk {

// The message handler that carries the page's calls (window.webkit.messageHandlers.<name>), and
// the script world it lives in. Only the bridge's channel script runs in that world, so no script
// of the page or of any frame can post to the handler.
inline constexpr std::string_view kBridgeHandler = "voviverevu";
inline constexpr std::string_view kBridgeWorld = "voviverevu-bridge";

// The page's side of the bridge, injected at document start into the top frame of the
// application's page, in the page's own world. It defines window.__VOVIVEREVU__ with
// invoke(command, args) and listen(event, handler), and the __emit(event, payload) that the
// native side calls for events. Each call goes to the channel script as an event on the document.
std::string bridge_script();

// The channel script, injected into the same frame in kBridgeWorld: it posts each call it is
// handed to the message handler and hands the answer back to the page's side.
std::string bridge_channel_script();

// The call that hands one event to the page's listeners; `event_json` and `payload_json` are
// JSON texts.
std::string emit_script(std::string_view event_json, std::string_view payload_json);

}  // namespace vv::gtk
