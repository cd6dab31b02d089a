#pragma once

#include <string>
#include <string_view>

#include "support/test_server.hpp"

namespace tarnwick::testing {

// `data` as a gzip stream (Content-Encoding: gzip), at the best compression.
std::string gzip(std::string_view data);

// `size` zero bytes compressed with `coding` ("gzip", "br" or "zstd"), made as a stream: a small
// body that decodes to a huge one.
std::string compressed_zeros(std::string_view coding, std::size_t size);

// Whether `request` offers gzip in its Accept-Encoding (the field's name in any case).
bool offers_gzip(const Request& request);

}  // namespace tarnwick::testing
