#pragma once

#include <expected>
#include <functional>
#include <string>

#include "lib/json.hpp"

namespace vv {

// Where a page call came from, as the web view reports it.
struct CallOrigin {
  std::string window_label;   // "main"
  bool top_frame = false;     // the call came from the window's top frame
  bool local = false;         // the page is of the application's own origin
};

// The settled outcome of one page call: the value the page's Promise resolves with, or the value
// it is rejected with (a plain JSON string for every refusal).
using Answer = std::expected<Json, Json>;

inline Answer reject(std::string text) { return std::unexpected(Json(std::move(text))); }

// One page call: `command` is an own command ("launch") or a plugin command ("store.get").
// `answer` must be called exactly once, from any thread.
struct Invocation {
  std::string command;
  Json args;  // the page's argument object (any JSON value)
  CallOrigin origin;
  std::function<void(Answer)> answer;
};

}  // namespace vv
