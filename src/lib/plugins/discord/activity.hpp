#pragma once

#include <expected>
#include <string>

#include "lib/json.hpp"

namespace vv::discord {

// The activity the page sends (an object, or its JSON text) in the order Discord is sent it:
// assets {large_image, large_text}, details, state, timestamps {start}, then any other member as
// it came; members without a value (absent or null) are left out, and an object left empty too.
std::expected<Json, std::string> read_activity(const Json& value);

}  // namespace vv::discord
