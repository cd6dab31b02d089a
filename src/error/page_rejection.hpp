#pragma once

#include "error/app_error.hpp"
#include "lib/json.hpp"

namespace vv {

// Turns a failed own command's error into the page's rejection: writes the record
// "Error: <debug form>" under redovuravi_zez::error and gives the display text as a JSON string
// (repaired to UTF-8, so the answer can always be written).
Json page_rejection(const AppError& error);

}  // namespace vv
