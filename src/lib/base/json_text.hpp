#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/json.hpp"

namespace vv {

// How deep the arrays and objects of a document read from outside (a page's call, a stored
// file) may nest. Copying and writing a value recurse once per level, so a much deeper one would
// take the stack; the page's own values use a few levels.
inline constexpr int kJsonDepthLimit = 512;

enum class JsonTextFault {
  NotJson,  // not one JSON value
  TooDeep,  // nested deeper than kJsonDepthLimit
};

// "not JSON", "nested deeper than 512 levels".
std::string describe(JsonTextFault fault);

// The value that `text` holds, refused when it is not JSON or nests deeper than the limit.
std::expected<Json, JsonTextFault> parse_json(std::string_view text);

}  // namespace vv
