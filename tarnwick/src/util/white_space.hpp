#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

// Whether the code point has the Unicode White_Space property.
bool is_white_space(char32_t code_point);

// The pieces of UTF-8 `text` between runs of white space; no empty pieces.
std::vector<std::string> split_white_space(std::string_view text);

// UTF-8 `text` without its leading and trailing white space.
std::string_view trim_white_space(std::string_view text);

}  // namespace tarnwick
