#include "lib/shell/linux/channel_script.hpp"

#include <utility>

#include "lib/shell/page_channel.hpp"

namespace vv::gtk {
namespace {

// Carries the texts of the page's side of the bridge (lib/shell/page_channel.hpp) to the message
// handler and back. Each call goes out as "<key> <call text>"; its answer comes back through the
// world's @DELIVER@(key, text). A key holds a token of this document, so an answer meant for the
// document before a navigation finds no call here. A post that fails is answered with the failure
// as a refusal.
constexpr std::string_view kChannelScript = R"js((() => {
  "use strict";
  if (window.top !== window) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers["@HANDLER@"];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const answer = (number, text) => document.dispatchEvent(new CustomEvent("@ANSWER@", { detail: number + " " + text }));
  const token = Array.from(crypto.getRandomValues(new Uint32Array(2)), (word) => word.toString(16)).join("");
  const waiting = new Map();
  let sent = 0;
  Object.defineProperty(window, "@DELIVER@", {
    value: (key, text) => {
      const number = waiting.get(key);
      if (number === undefined) return;
      waiting.delete(key);
      answer(number, text);
    },
  });
  document.addEventListener("@CALL@", (event) => {
    const text = String(event.detail);
    const space = text.indexOf(" ");
    const number = text.slice(0, space);
    const key = token + "." + (++sent);
    waiting.set(key, number);
    try {
      post(key + " " + text.slice(space + 1));
    } catch (error) {
      waiting.delete(key);
      answer(number, JSON.stringify({ err: String((error && error.message) || error) }));
    }
  });
})();
)js";

std::string with_names(std::string_view source) {
  std::string script(source);
  const std::pair<std::string_view, std::string_view> names[] = {
      {"@HANDLER@", kBridgeHandler}, {"@CALL@", kCallEvent}, {"@ANSWER@", kAnswerEvent},
      {"@DELIVER@", kBridgeDeliver}};
  for (const auto& [marker, value] : names) {
    for (std::size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at))
      script.replace(at, marker.size(), value);
  }
  return script;
}

}  // namespace

std::string bridge_channel_script() { return with_names(kChannelScript); }

}  // namespace vv::gtk
