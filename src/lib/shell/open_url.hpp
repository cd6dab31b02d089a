#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/shell/desktop.hpp"

namespace vv {

// "Not allowed to open url " + url.
std::string url_refusal(std::string_view url);

// Opens `url` with the system's default program for its scheme (Desktop::open_address). Only
// http, https, mailto and tel addresses without control characters are handed over; any other is
// refused with url_refusal(url), as the desktop refuses an address it cannot read. A failure of
// the system's launcher has its own text.
std::expected<void, std::string> open_with_default_handler(Desktop& desktop, std::string_view url);

}  // namespace vv
