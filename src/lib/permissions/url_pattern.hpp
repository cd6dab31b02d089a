#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "lib/permissions/address.hpp"

namespace vv {

// A scope's address pattern, matched on the parsed address, never on its text:
//   "mailto:*"             any address of the scheme
//   "https://*"            any host and port of the scheme
//   "https://*.example.org" a host glob ("*" matches any run of characters) on the scheme's
//                          default port
//   "http://127.0.0.1:8080" one host and port
// A pattern names no path, so it admits any path, query and fragment.
class UrlPattern {
 public:
  // nullopt for a text of another form (which then admits nothing).
  static std::optional<UrlPattern> parse(std::string_view text);

  bool matches(const Address& address) const;

 private:
  std::string scheme_;
  bool any_ = false;          // "scheme:*"
  std::string host_glob_;     // with an authority
  std::optional<int> port_;   // unset: the scheme's default port, or any port for host "*"
};

// Glob over the whole text: "*" any run (also empty), "?" one character.
bool glob_matches(std::string_view pattern, std::string_view text);

}  // namespace vv
