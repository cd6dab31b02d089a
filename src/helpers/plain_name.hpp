#pragma once

#include <string_view>

namespace vv {

// Whether `name` names one entry directly inside a folder: not empty, not "." or "..", and no
// "/", "\" or NUL in it.
bool is_plain_file_name(std::string_view name);

}  // namespace vv
