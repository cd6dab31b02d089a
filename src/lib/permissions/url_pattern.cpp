/*
 * Parses a scope's address pattern into scheme, host glob and port, and compares those parts with
 * a parsed address. Scheme and host are lowered while parsing and compared exactly afterwards, so
 * the address has to bring both in lower case. The host goes through glob_matches, which works on
 * any text and also serves the window labels of the permission grants.
 */
#include "lib/permissions/url_pattern.hpp"

#include <cctype>
#include <charconv>

namespace vv {
namespace {

std::optional<int> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  return std::nullopt;
}

std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

}  // namespace

bool glob_matches(std::string_view pattern, std::string_view text) {
  std::size_t p = 0, t = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (t < text.size()) {
    // "*" first: a literal "*" in the text is matched by the pattern's "*" like any other text.
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = t;
    } else if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == text[t])) {
      ++p, ++t;
    } else if (star != std::string_view::npos) {
      // On a mismatch the last "*" takes one more character and matching restarts behind it. For
      // "*ab" on "aab" the first try fails at the second "a"; then the "*" takes one "a" and "ab"
      // fits.
      p = star + 1;
      t = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

std::optional<UrlPattern> UrlPattern::parse(std::string_view text) {
  const auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  UrlPattern pattern;
  pattern.scheme_ = lower(text.substr(0, colon));
  for (const char c : pattern.scheme_)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return std::nullopt;
  std::string_view rest = text.substr(colon + 1);
  if (rest == "*") {
    pattern.any_ = true;
    return pattern;
  }
  if (!rest.starts_with("//")) return std::nullopt;
  std::string_view authority = rest.substr(2);
  if (authority.empty() || authority.find_first_of("/?#@") != std::string_view::npos) return std::nullopt;
  // The "]" test keeps the colons inside "[::1]" from being read as a port separator.
  if (const auto port_colon = authority.rfind(':');
      port_colon != std::string_view::npos && authority.find(']') == std::string_view::npos) {
    const std::string_view digits = authority.substr(port_colon + 1);
    int port = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
    // from_chars stops at the first non-digit without an error, so comparing `end` is what refuses
    // "80a".
    if (error != std::errc() || end != digits.data() + digits.size() || digits.empty()) return std::nullopt;
    pattern.port_ = port;
    authority = authority.substr(0, port_colon);
  }
  if (authority.empty()) return std::nullopt;
  pattern.host_glob_ = lower(authority);
  return pattern;
}

bool UrlPattern::matches(const Address& address) const {
  if (address.scheme != scheme_) return false;
  if (any_) return true;
  if (!address.has_authority || !glob_matches(host_glob_, address.host)) return false;
  if (port_) return address.port == port_;
  if (host_glob_ == "*") return true;
  return address.port == default_port(scheme_);
}

}  // namespace vv
