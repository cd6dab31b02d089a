#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// A text in double quotes with quote, backslash and control characters escaped,
// the form debug output and error texts use for values.
std::string debug_quoted(std::string_view text);

}  // namespace tarnwick
