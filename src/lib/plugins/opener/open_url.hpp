#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace vv {

// Opens `url` with the system's default program for its scheme (through GIO, never a shell).
// Only http, https, mailto and tel addresses are opened; any other is refused with an error text,
// as is a failure of the system's launcher.
std::expected<void, std::string> open_with_default_handler(std::string_view url);

}  // namespace vv
