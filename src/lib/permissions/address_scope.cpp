/*
 * Turns allow and deny entries into URL patterns once, at construction, and then tests addresses
 * against them. The text overload parses its input and hands over to the parsed one, so both give
 * the same verdict.
 */
#include "lib/permissions/address_scope.hpp"

namespace vv {
namespace {

std::vector<UrlPattern> patterns_of(const std::vector<Json>& entries) {
  std::vector<UrlPattern> patterns;
  for (const Json& entry : entries) {
    if (!entry.is_object()) continue;
    const auto url = entry.find("url");
    if (url == entry.end() || !url->is_string()) continue;
    if (auto pattern = UrlPattern::parse(url->get<std::string>())) patterns.push_back(*pattern);
  }
  return patterns;
}

}  // namespace

AddressScope::AddressScope(const std::vector<Json>& allow, const std::vector<Json>& deny)
    : allow_(patterns_of(allow)), deny_(patterns_of(deny)) {}

bool AddressScope::admits(std::string_view address) const {
  const auto parsed = parse_address(address);
  // The `&&` keeps an address that did not parse from being dereferenced.
  return parsed && admits(*parsed);
}

// Deny patterns go first, so an address that matches both lists is refused.
bool AddressScope::admits(const Address& address) const {
  for (const UrlPattern& pattern : deny_)
    if (pattern.matches(address)) return false;
  for (const UrlPattern& pattern : allow_)
    if (pattern.matches(address)) return true;
  return false;
}

}  // namespace vv
