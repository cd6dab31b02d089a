#pragma once

#include <string>
#include <string_view>

namespace tarnwick {

// `text` as one URL path segment: every byte that a segment may not hold as it is (space, "/",
// "?", "#", "%", other delimiters, control characters, non-ASCII bytes) is percent-encoded, and
// a "." or ".." segment has its dots encoded, so the text cannot name another resource.
// Letters, digits, "-._~", "!$&'()*+,;=", ":" and "@" stay, so "0.16.9" or "0.8.9+build.203"
// are unchanged.
std::string encode_path_segment(std::string_view text);

}  // namespace tarnwick
