#include "lib/shell/open_url.hpp"

#include "lib/shell/app_origin.hpp"

namespace vv {

std::string url_refusal(std::string_view url) { return "Not allowed to open url " + std::string(url); }

std::expected<void, std::string> open_with_default_handler(Desktop& desktop, std::string_view url) {
  const std::string address(url);
  // Control characters never belong in an address handed to another program.
  for (const char c : address) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return std::unexpected(url_refusal(address));
  }
  if (!opens_externally(address)) return std::unexpected(url_refusal(address));
  return desktop.open_address(address);
}

}  // namespace vv
