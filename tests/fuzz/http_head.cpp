// The response head's lines as libcurl hands them out, then a redirect to the head's Location.
// The first byte is the status that redirects.
#include "http/head_parser.hpp"
#include "http/redirect.hpp"
#include "http/request.hpp"
#include "support/fuzz_input.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  constexpr long kRedirects[] = {301, 302, 303, 307, 308, 200, 304, 399};
  // The low three bits pick the status: byte 9 gives 9 % 8 = 1 and so 302. The last three entries,
  // 200, 304 and 399, try statuses outside the usual redirects.
  const long status = kRedirects[data[0] % 8];
  std::string_view head = fuzz::text_of(data + 1, size - 1);
  tarnwick::http::HeadParser parser;
  while (!head.empty()) {
    const auto end = head.find('\n');
    // The newline stays with its line, and a last line without one is fed as it is. The length is
    // at least 1, so the loop ends.
    const std::size_t length = end == std::string_view::npos ? head.size() : end + 1;
    (void)parser.feed(head.substr(0, length));
    head.remove_prefix(length);
  }
  (void)parser.content_length();
  (void)tarnwick::http::header_value(parser.headers(), "Content-Type");
  for (const char* from : {"https://a.example/x?y", "http://127.0.0.1:8080/"}) {
    // Built anew for each origin, as following a redirect may change it. The top bit picks the
    // method apart from the status: 0x81 is a POST with 302.
    tarnwick::http::Request request{.method = data[0] & 0x80 ? "POST" : "GET",
                                    .url = from,
                                    .headers = {{"Authorization", "Bearer t"}, {"Content-Type", "text/plain"}},
                                    .body = std::string("b")};
    if (!tarnwick::http::is_redirect(status)) continue;
    if (tarnwick::http::downgrade_refusal(request.url, parser.location())) continue;
    tarnwick::http::follow_redirect(request, status, parser.location());
  }
  return 0;
}
