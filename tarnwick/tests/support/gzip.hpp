#pragma once

#include <string>
#include <string_view>

namespace tarnwick::testing {

// `data` as a gzip stream (Content-Encoding: gzip), at the best compression.
std::string gzip(std::string_view data);

}  // namespace tarnwick::testing
