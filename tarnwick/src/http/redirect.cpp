/*
 * Decides whether a redirect is followed and rewrites the request for its next hop.
 * `follow_redirect` changes the request in place and checks neither the status nor the scheme, so
 * `is_redirect` and `downgrade_refusal` have to be asked first.
 */
#include "http/redirect.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <memory>
#include <string_view>

namespace tarnwick::http {

namespace {

bool is_https(std::string_view url) {
  return url.size() >= 6 && same_field_name(url.substr(0, 6), "https:");
}

struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

std::string url_part(CURLU* url, CURLUPart part, unsigned flags = 0) {
  char* text = nullptr;
  // libcurl allocates `text`, so it is copied and released with `curl_free`; a part that cannot be
  // read becomes an empty string.
  if (curl_url_get(url, part, &text, flags) != CURLUE_OK) return {};
  std::string out(text);
  curl_free(text);
  return out;
}

// Scheme, host and port; nullopt when `text` does not parse.
std::optional<std::string> origin_of(const std::string& text) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url ||
      curl_url_set(url.get(), CURLUPART_URL, text.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  std::string origin = url_part(url.get(), CURLUPART_SCHEME) + "://" +
                       url_part(url.get(), CURLUPART_HOST) + ":" +
                       url_part(url.get(), CURLUPART_PORT, CURLU_DEFAULT_PORT);
  std::ranges::transform(origin, origin.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return origin;
}

void drop_headers(HeaderList& headers, std::initializer_list<std::string_view> names) {
  std::erase_if(headers, [&](const auto& header) {
    return std::ranges::any_of(
        names, [&](std::string_view name) { return same_field_name(header.first, name); });
  });
}

}  // namespace

bool is_redirect(long status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::string> downgrade_refusal(const std::string& from, const std::string& to) {
  if (!is_https(from) || is_https(to)) return std::nullopt;
  return "refused the redirect from " + from + " to " + to +
         ": a request made over https is not redirected to another scheme";
}

void follow_redirect(Request& request, long status, const std::string& to) {
  // A 307 or 308 keeps method and body, as does a 302 after a PUT.
  if (status == 303 ? request.method != "HEAD" : (status <= 302 && request.method == "POST")) {
    request.method = "GET";
    request.body.reset();
    drop_headers(request.headers, {"content-type", "content-length"});
  }
  // Must run before `request.url` is overwritten. An address that does not parse counts as another
  // origin; the explicit check is needed because two nullopts would compare equal and keep the
  // credentials.
  const auto from_origin = origin_of(request.url);
  if (!from_origin || from_origin != origin_of(to))
    drop_headers(request.headers, {"authorization", "cookie", "proxy-authorization"});
  request.url = to;
}

}  // namespace tarnwick::http
