/*
 * Turns a request path into a table key and answers with the first candidate that lookup_asset can
 * decode, together with its media type. An entry whose stream does not decode is passed over like
 * a missing one.
 */
#include "lib/assets/serve_asset.hpp"

#include <array>

#include "lib/assets/asset_lookup.hpp"
#include "lib/assets/media_type.hpp"

namespace vv {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// "%XY" becomes its byte; a "%" that does not start a valid escape stays as it is.
std::string percent_decode(std::string_view text) {
  std::string decoded;
  decoded.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Two characters must follow the percent sign, so a final "%2" stays as it is. Skipping both
    // digits keeps the result from being decoded twice: "%2541" becomes "%41".
    if (text[i] == '%' && i + 2 < text.size()) {
      const int high = hex_value(text[i + 1]);
      const int low = hex_value(text[i + 2]);
      if (high >= 0 && low >= 0) {
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
        continue;
      }
    }
    decoded += text[i];
  }
  return decoded;
}

std::string request_key(std::string_view path) {
  // The query is cut off before decoding, so an escaped "?" (%3F) remains part of the key.
  path = path.substr(0, path.find_first_of("?#"));
  if (path.ends_with('/')) path.remove_suffix(1);
  std::string key = percent_decode(path);
  return key.empty() ? std::string("/index.html") : key;
}

}  // namespace

std::optional<ServedAsset> serve_asset(AssetTable table, std::string_view path) {
  const std::string key = request_key(path);
  // For "/docs" these are "/docs", "/docs.html", "/docs/index.html" and "/index.html", so an
  // unknown path gets the start page.
  const std::array candidates{key, key + ".html", key + "/index.html", std::string("/index.html")};
  for (const std::string& candidate : candidates) {
    if (auto bytes = lookup_asset(table, candidate)) {
      std::string media_type(media_type_of(candidate, *bytes));
      return ServedAsset{candidate, std::move(*bytes), std::move(media_type)};
    }
  }
  return std::nullopt;
}

}  // namespace vv
