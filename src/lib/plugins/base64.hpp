#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vv {

// Standard Base64 with padding (the form byte payloads take between page and back end).
std::string base64_encode(std::string_view bytes);
// nullopt for text that is not Base64 (white space is not accepted).
std::optional<std::string> base64_decode(std::string_view text);

}  // namespace vv
