#pragma once

#include <string>
#include <string_view>

#include "support/test_server.hpp"

namespace tarnwick::testing {

// `data` as a gzip stream (Content-Encoding: gzip), at the best compression.
std::string gzip(std::string_view data);

// Whether `request` offers gzip in its Accept-Encoding (the field's name in any case).
bool offers_gzip(const Request& request);

}  // namespace tarnwick::testing
