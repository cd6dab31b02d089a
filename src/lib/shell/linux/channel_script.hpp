#pragma once

#include <string>
#include <string_view>

namespace vv::gtk {

// The message handler that carries the page's calls (window.webkit.messageHandlers.<name>), and
// the script world it lives in. Only the bridge's channel script runs in that world, so no script
// of the page or of any frame can post to the handler.
inline constexpr std::string_view kBridgeHandler = "voviverevu";
inline constexpr std::string_view kBridgeWorld = "voviverevu-bridge";
// The function of kBridgeWorld's global object that takes an answer: (key of the call, answer's
// JSON text).
inline constexpr std::string_view kBridgeDeliver = "voviverevuDeliver";

// The channel script, injected into the application's top frame at document start in
// kBridgeWorld: it posts each call that the page's side of the bridge hands it to the message
// handler as "<key> <call text>", and hands each answer given to kBridgeDeliver back to the
// page's side.
std::string bridge_channel_script();

}  // namespace vv::gtk
