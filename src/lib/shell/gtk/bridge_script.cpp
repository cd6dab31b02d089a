/*
 * Produces the JavaScript of the page's bridge and the call that feeds events into it. In the
 * page, invoke posts one JSON text and settles its Promise from the JSON reply. A listener goes
 * through invoke first and enters the listeners map only after that reply, so __emit cannot reach
 * it earlier. Unlistening removes the entry from the map before the native side is told, and a
 * failure of that last call is ignored.
 */
#include "lib/shell/gtk/bridge_script.hpp"

namespace vv::gtk {
namespace {

// Replies arrive as JSON text: {"ok": value} or {"err": value}. The Promise is rejected with the
// plain value, never an Error object.
constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.top !== window || window.__VOVIVEREVU__) return;
  const handlers = window.webkit && window.webkit.messageHandlers;
  const channel = handlers && handlers["@HANDLER@"];
  if (!channel) return;
  const post = channel.postMessage.bind(channel);
  const token = "@TOKEN@";
  const listeners = new Map();

  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ token, command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return post(message).then(
      (reply) => {
        const answer = JSON.parse(reply);
        if (Object.prototype.hasOwnProperty.call(answer, "ok")) return answer.ok;
        throw answer.err;
      },
      (error) => {
        throw String((error && error.message) || error);
      });
  }

  async function listen(event, handler) {
    if (typeof handler !== "function") throw "listen: the handler must be a function";
    const name = String(event);
    await invoke("event.listen", { event: name });
    const entry = (message) => handler(message);
    if (!listeners.has(name)) listeners.set(name, new Set());
    listeners.get(name).add(entry);
    let active = true;
    return () => {
      if (!active) return;
      active = false;
      const set = listeners.get(name);
      if (set) {
        set.delete(entry);
        if (set.size === 0) listeners.delete(name);
      }
      invoke("event.unlisten", { event: name }).catch(() => {});
    };
  }

  function emit(event, payload) {
    const set = listeners.get(event);
    if (!set) return;
    for (const entry of Array.from(set)) {
      try {
        entry({ event, payload });
      } catch (error) {
        console.error(error);
      }
    }
  }

  Object.defineProperty(window, "__VOVIVEREVU__", {
    value: Object.freeze({ invoke, listen, __emit: emit }),
    writable: false,
    configurable: false,
    enumerable: false,
  });
})();
)js";

// Fills only the first occurrence of the marker, and leaves the text unchanged when there is none.
// The value goes in unescaped between the quotes of a script string, so it must hold no quote,
// backslash or line break.
void replace(std::string& text, std::string_view marker, std::string_view value) {
  const std::size_t at = text.find(marker);
  if (at != std::string::npos) text.replace(at, marker.size(), value);
}

}  // namespace

std::string bridge_script(std::string_view token) {
  std::string script(kScript);
  replace(script, "@HANDLER@", kBridgeHandler);
  replace(script, "@TOKEN@", token);
  return script;
}

std::string emit_script(std::string_view event_json, std::string_view payload_json) {
  // The && makes the call do nothing in a document where the bridge was not defined. For the texts
  // "tick" (with its quotes) and 3, the script ends in .__emit("tick", 3);
  std::string script = "window.__VOVIVEREVU__ && window.__VOVIVEREVU__.__emit(";
  script.append(event_json).append(", ").append(payload_json).append(");");
  return script;
}

}  // namespace vv::gtk
