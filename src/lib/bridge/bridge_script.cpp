/*
 * Holds the page's half of the bridge as script text and builds the call that delivers an event to
 * it. In the page, `invoke` numbers each call and keeps its Promise in `pending` until an answer
 * with the same number settles it, so answers may come in any order. `listen` first waits for the
 * native side to accept "event.listen" and only then adds the handler, so an event emitted before
 * that doesn't reach it.
 */
#include "lib/bridge/bridge_script.hpp"

#include <utility>

#include "lib/shell/page_channel.hpp"

namespace vv {
namespace {

// The two sides exchange texts "<call number> <JSON text>" in events on the document: a call
// {"command", "args"} one way, its answer {"ok": value} or {"err": value} the other. The Promise is
// rejected with the plain value, never an Error object.
constexpr std::string_view kScript = R"js((() => {
  "use strict";
  if (window.top !== window || window.__VOVIVEREVU__) return;
  const dispatch = EventTarget.prototype.dispatchEvent.bind(document);
  const Message = CustomEvent;
  const pending = new Map();
  let lastCall = 0;
  const listeners = new Map();

  document.addEventListener("@ANSWER@", (event) => {
    const text = String(event.detail);
    const space = text.indexOf(" ");
    const number = Number(text.slice(0, space));
    const call = pending.get(number);
    if (!call) return;
    pending.delete(number);
    const answer = JSON.parse(text.slice(space + 1));
    if (Object.prototype.hasOwnProperty.call(answer, "ok")) call.resolve(answer.ok);
    else call.reject(answer.err);
  });

  function invoke(command, args) {
    let message;
    try {
      message = JSON.stringify({ command: String(command), args: args === undefined ? {} : args });
    } catch (error) {
      return Promise.reject(String(error));
    }
    return new Promise((resolve, reject) => {
      const number = ++lastCall;
      pending.set(number, { resolve, reject });
      dispatch(new Message("@CALL@", { detail: number + " " + message }));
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

// Fills in the channel's event names, so that the script and the native side take them from the
// same constants.
std::string with_event_names(std::string_view source) {
  std::string script(source);
  const std::pair<std::string_view, std::string_view> names[] = {{"@CALL@", kCallEvent},
                                                                 {"@ANSWER@", kAnswerEvent}};
  for (const auto& [marker, value] : names) {
    // The search resumes at `at`, where the new text starts, so a value must not contain its own
    // marker: it would be found again without end.
    for (std::size_t at = script.find(marker); at != std::string::npos; at = script.find(marker, at))
      script.replace(at, marker.size(), value);
  }
  return script;
}

std::string json_text(const Json& value) {
  return value.dump(-1, ' ', true, Json::error_handler_t::replace);
}

}  // namespace

std::string bridge_script() { return with_event_names(kScript); }

// For the event "tick" with the payload {"n":1} the text ends in `__emit("tick", {"n":1});`. The
// test in front of the call makes it do nothing in a page where the bridge isn't defined.
std::string emit_script(std::string_view event, const Json& payload) {
  std::string script = "window.__VOVIVEREVU__ && window.__VOVIVEREVU__.__emit(";
  // The name is written as a JSON string too, so a quote or backslash in it stays inside the
  // argument.
  script.append(json_text(Json(std::string(event)))).append(", ").append(json_text(payload)).append(");");
  return script;
}

}  // namespace vv
