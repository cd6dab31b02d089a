#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace vv {

// The parts of an address that scopes look at. `host` and `scheme` are lower case; `port` is the
// effective port (the scheme's default when none is written) and is set only for addresses with
// an authority ("scheme://host...").
struct Address {
  std::string scheme;
  bool has_authority = false;
  std::string host;
  std::optional<int> port;
  std::string normalized;  // the whole address as the parser understood it
};

// Parses `text` as an absolute address; nullopt when it is none (no scheme, white space or
// control characters, an authority that does not parse). Addresses with an authority are parsed
// by libcurl, the same parser that later makes the connection.
std::optional<Address> parse_address(std::string_view text);

}  // namespace vv
