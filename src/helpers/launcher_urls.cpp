/*
 * Builds the launcher server's addresses by appending a fixed route and percent-encoded names to
 * the base. The base is copied as it stands, so a "/" at its end would be doubled.
 */
#include "helpers/launcher_urls.hpp"

namespace vv {
namespace {

bool is_unreserved(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
         c == '.' || c == '_' || c == '~';
}

// `text` with every byte that is neither unreserved nor in `keeps` percent-encoded.
std::string percent_encode(std::string_view text, std::string_view keeps = {}) {
  constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (is_unreserved(c) || keeps.find(c) != std::string_view::npos) {
      out.push_back(c);
    } else {
      // A plain char can be negative, which would break the table index; as unsigned, a space
      // (0x20) gives 2 and 0, so "%20".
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
  return std::string(base) + "/BrinmoorLauncherV2/files/?directory=" + percent_encode(profile);
}

std::string profile_file_url(std::string_view base, std::string_view profile,
                             std::string_view path) {
  // A "/" in the profile is encoded, one in the path stays: "mods/a b.jar" becomes
  // "mods/a%20b.jar".
  return std::string(base) + "/BrinmoorLauncherV2/files/game/" + percent_encode(profile) + "/" +
         percent_encode(path, "/");
}

}  // namespace vv
