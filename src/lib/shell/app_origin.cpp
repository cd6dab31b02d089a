/*
 * Decides where an address belongs: to the application's own pages, to an external program, or to
 * neither. Both checks rest on `uri_scheme`, which lower-cases the scheme, so the constants
 * compared with it must be lower case.
 */
#include "lib/shell/app_origin.hpp"

#include <algorithm>
#include <array>
#include <cctype>

namespace vv {

bool is_app_origin(std::string_view uri) {
  if (uri_scheme(uri) != kAppScheme) return false;
  std::string_view rest = uri.substr(kAppScheme.size() + 1);
  if (!rest.starts_with("//")) return false;
  rest.remove_prefix(2);
  const std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  // The whole authority must match, so "localhost:80" and "user@localhost" are refused. Just `a`
  // is lower-cased, which requires kAppHost to be lower case already.
  return authority.size() == kAppHost.size() &&
         std::ranges::equal(authority, kAppHost, [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) == b;
         });
}

std::string app_url(std::string_view path) {
  std::string url(kAppOrigin);
  if (!path.starts_with('/')) url += '/';
  return url.append(path);
}

std::string uri_scheme(std::string_view uri) {
  const std::size_t colon = uri.find(':');
  if (colon == std::string_view::npos || colon == 0) return {};
  std::string scheme;
  for (const char c : uri.substr(0, colon)) {
    const auto byte = static_cast<unsigned char>(c);
    if (!std::isalnum(byte) && c != '+' && c != '-' && c != '.') return {};
    scheme += static_cast<char>(std::tolower(byte));
  }
  // A scheme must start with a letter, so "1a:b" has none.
  return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

bool opens_externally(std::string_view uri) {
  static constexpr std::array<std::string_view, 4> kSchemes{"http", "https", "mailto", "tel"};
  return std::ranges::find(kSchemes, uri_scheme(uri)) != kSchemes.end();
}

}  // namespace vv
