#include "lib/shell/linux/channel_script.hpp"

#include <utility>

#include "lib/shell/page_channel.hpp"

namespace vv::gtk {
namespace {

// Carries the texts of the page's side of the bridge (lib/shell/page_channel.hpp) to the message
// handler and back. The Promise of a post that fails is answered with the failure as a refusal.
constexpr std::string_view kChannelScript = R"js((() => {
  "use strict";
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers["@HANDLER@"];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const answer = (number, text) => document.dispatchEvent(new CustomEvent("@ANSWER@", { detail: number + " " + text }));
  document.addEventListener("@CALL@", (event) => {
    const text = String(event.detail);
    const space = text.indexOf(" ");
    const number = text.slice(0, space);
    post(text.slice(space + 1)).then(
      (reply) => answer(number, reply),
      (error) => answer(number, JSON.stringify({ err: String((error && error.message) || error) })));
  });
})();
)js";

std::string with_names(std::string_view source) {
  std::string script(source);
  const std::pair<std::string_view, std::string_view> names[] = {
      {"@HANDLER@", kBridgeHandler}, {"@CALL@", kCallEvent}, {"@ANSWER@", kAnswerEvent}};
  for (const auto& [marker, value] : names) {
    for (std::size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at))
      script.replace(at, marker.size(), value);
  }
  return script;
}

}  // namespace

std::string bridge_channel_script() { return with_names(kChannelScript); }

}  // namespace vv::gtk
