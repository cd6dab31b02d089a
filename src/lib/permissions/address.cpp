/*
 * Splits an address into the parts that scopes compare. The text is screened byte by byte and its
 * scheme is found by hand; without `//` after the colon, the rest is kept as written. With `//`,
 * libcurl's URL parser takes the whole text and supplies host, port and normalized form. A failed
 * step gives nullopt, not a partial address.
 */
#include "lib/permissions/address.hpp"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace vv {
namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  // The cast is needed because std::tolower is undefined for negative char values.
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":"
std::optional<std::string> scheme_of(std::string_view text) {
  if (text.empty() || !std::isalpha(static_cast<unsigned char>(text[0]))) return std::nullopt;
  for (std::size_t i = 1; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == ':') return lower(text.substr(0, i));
    if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return std::nullopt;
  }
  return std::nullopt;
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// libcurl allocates the returned string, so it is copied and then released with curl_free. A part
// that is absent and one that cannot be read both give nullopt.
std::optional<std::string> url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* value = nullptr;
  if (curl_url_get(url, part, &value, flags) != CURLUE_OK || value == nullptr) return std::nullopt;
  std::string out(value);
  curl_free(value);
  return out;
}

}  // namespace

std::optional<Address> parse_address(std::string_view text) {
  for (const char c : text) {
    // Without the cast, bytes from 0x80 up could be negative and be refused as if they were below
    // 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (byte <= 0x20 || byte == 0x7f || c == '\\') return std::nullopt;
  }
  auto scheme = scheme_of(text);
  if (!scheme) return std::nullopt;
  Address address;
  address.scheme = *scheme;
  const std::string_view rest = text.substr(scheme->size() + 1);
  // An address such as `mailto:a@b` ends here, with no authority, an empty host and no port.
  if (!rest.starts_with("//")) {
    address.normalized = address.scheme + ":" + std::string(rest);
    return address;
  }

  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url) return std::nullopt;
  const std::string owned(text);
  // The flag lets libcurl parse schemes it has no transfer support for. The terminated copy holds
  // the whole text, since NUL bytes were refused above.
  if (curl_url_set(url.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  auto host = url_part(url.get(), CURLUPART_HOST);
  auto normalized = url_part(url.get(), CURLUPART_URL);
  if (!host || host->empty() || !normalized) return std::nullopt;
  address.has_authority = true;
  address.host = lower(*host);
  address.normalized = *normalized;
  // The flag fills in the scheme's default, 443 for https. A scheme without a known default leaves
  // the port unset and the address still counts as parsed.
  if (auto port = url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT)) {
    try {
      address.port = std::stoi(*port);
    } catch (...) {
      return std::nullopt;
    }
  }
  return address;
}

}  // namespace vv
