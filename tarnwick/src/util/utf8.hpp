#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick {

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool is_valid_utf8(std::string_view bytes);
// Length of the longest valid UTF-8 prefix.
std::size_t valid_utf8_prefix(std::string_view bytes);
// The bytes as UTF-8, each ill-formed sequence replaced by U+FFFD.
std::string utf8_lossy(std::string_view bytes);

}  // namespace tarnwick
