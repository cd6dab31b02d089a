#pragma once

#include <string_view>

namespace vv {

// The media type of a served file: the type that its content's signature shows where it is a
// known kind (a WebP picture named ".png" goes out as WebP), else the type its extension names,
// else "application/octet-stream".
std::string_view media_type_of(std::string_view path, std::string_view content);

}  // namespace vv
