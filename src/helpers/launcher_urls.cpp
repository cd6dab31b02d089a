#include "helpers/launcher_urls.hpp"

namespace vv {
namespace {

// Bytes besides letters and digits that stay as they are.
constexpr std::string_view kSegmentKeeps = "-._~!$&'()*+,;=:@";
constexpr std::string_view kPathKeeps = "-._~!$&'()*+,;=:@/";
// A query value keeps nothing that could end it or start another parameter ("&", "=", "+", "#").
constexpr std::string_view kQueryValueKeeps = "-._~!'()*,;:@/";

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool is_alphanumeric(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// `text` with every byte outside `keeps` percent-encoded, except a "%" that starts a "%XX" escape.
std::string percent_encode(std::string_view text, std::string_view keeps) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const bool escape =
        c == '%' && i + 2 < text.size() && is_hex(text[i + 1]) && is_hex(text[i + 2]);
    if (is_alphanumeric(c) || keeps.find(c) != std::string_view::npos || escape) {
      out.push_back(c);
    } else {
      const auto byte = static_cast<unsigned char>(c);
      out.push_back('%');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 0xF]);
    }
  }
  return out;
}

}  // namespace

std::string profile_listing_url(std::string_view base, std::string_view profile) {
  return std::string(base) +
         "/BrinmoorLauncherV2/files/?directory=" + percent_encode(profile, kQueryValueKeeps);
}

std::string profile_file_url(std::string_view base, std::string_view profile,
                             std::string_view path) {
  return std::string(base) + "/BrinmoorLauncherV2/files/game/" +
         percent_encode(profile, kSegmentKeeps) + "/" + percent_encode(path, kPathKeeps);
}

}  // namespace vv
