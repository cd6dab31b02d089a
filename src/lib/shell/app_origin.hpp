#pragma once

#include <string>
#include <string_view>

namespace vv {

// The application's own origin: the page and its assets are served on this scheme and host.
inline constexpr std::string_view kAppScheme = "voviverevu";
inline constexpr std::string_view kAppHost = "localhost";
inline constexpr std::string_view kAppOrigin = "voviverevu://localhost";

// True when `uri` is of the application's own origin (scheme and host, no port or user part).
bool is_app_origin(std::string_view uri);

// The address of a page path ("/index.html") under the application's origin.
std::string app_url(std::string_view path);

// The lower-case scheme of `uri` ("" when it has none).
std::string uri_scheme(std::string_view uri);

// True for the schemes that leave the page for the system's default program: http, https,
// mailto and tel.
bool opens_externally(std::string_view uri);

}  // namespace vv
