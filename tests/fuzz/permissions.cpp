// The permissions' address patterns and the addresses they are matched on: the first line is a
// pattern, the rest an address; and the label globs, on the same two texts.
#include "lib/permissions/address.hpp"
#include "lib/permissions/url_pattern.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto [pattern_text, address_text] = fuzz::split_line(fuzz::text_of(data, size));
  const auto pattern = vv::UrlPattern::parse(pattern_text);
  const auto address = vv::parse_address(address_text);
  if (pattern && address) (void)pattern->matches(*address);
  const bool matches = vv::glob_matches(pattern_text, address_text);
  // Every text is its own glob: a "*" matches a literal "*", a "?" any one character.
  if (!vv::glob_matches(address_text, address_text)) {
    fuzz::finding("a text is not its own glob");
  }
  if (pattern_text == "*" && !matches) fuzz::finding("\"*\" does not match everything");
  return 0;
}
