/*
 * Carries out a page's fetch: the request is checked, its address is tested against the scope and
 * normalised, and the client sends it and reads the whole body into memory. The scope goes along
 * as a callback so that the client can test further addresses. Failures come back as text for the
 * page, with a cancellation taking precedence over whatever error the client reported.
 */
#include "lib/plugins/http/fetch_request.hpp"

#include <algorithm>
#include <array>
#include <cctype>

#include "http/status_text.hpp"

namespace vv {
namespace {

using tarnwick::HttpError;
using tarnwick::TarnwickError;

// Besides letters and digits, only the listed marks pass: "X-Id" is a token, "X Id" and an empty
// text are not.
bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

// The headers that frame the request on its connection belong to the client: the page's are
// dropped, as a browser's fetch drops them.
constexpr std::array<std::string_view, 5> kClientHeaders = {"host", "content-length", "transfer-encoding",
                                                            "connection", "upgrade"};

// The whole name is compared, so "X-Host" is kept while "host" is dropped.
HeaderList page_headers(const HeaderList& headers) {
  HeaderList kept;
  for (const auto& header : headers) {
    const bool framing = std::ranges::any_of(
        kClientHeaders, [&](std::string_view name) { return tarnwick::http::same_field_name(header.first, name); });
    if (!framing) kept.push_back(header);
  }
  return kept;
}

// The address as the scope's parser writes it.
std::string normalized(const std::string& url) {
  // An address that does not parse is returned as it came, so error texts can still show it.
  const auto address = parse_address(url);
  return address ? address->normalized : url;
}

// Nothing means the address is admitted; one that cannot be parsed is refused like one outside the
// scope.
std::optional<std::string> scope_refusal(const AddressScope& scope, const std::string& url) {
  const auto address = parse_address(url);
  if (!address || !scope.admits(*address)) return out_of_scope_text(url);
  return std::nullopt;
}

// The client's failure in the page's words.
std::string failure_text(const TarnwickError& error, const FetchRequest& request,
                         const tarnwick::http::ClientOptions& options) {
  const auto sending = [](const std::string& url) { return "error sending request for url (" + normalized(url) + "): "; };
  // Clients from make_fetch_client use the stall limit for connecting, the head and idle time
  // alike, so the idle time-out describes whichever of them ran out.
  if (error.kind() == TarnwickError::Kind::Timeout) {
    return sending(error.url()) + "operation timed out, " + tarnwick::http::StallWatch(options.idle_timeout).text();
  }
  const HttpError* http = error.http_error();
  // Without HTTP details there is no address of the failing hop, so the one first requested is
  // named.
  if (!http) return sending(request.url) + error.display();
  switch (http->failure) {
    case HttpError::Failure::Refused:
    case HttpError::Failure::BadRedirect: return http->message;
    case HttpError::Failure::TooManyRedirects: return "too many redirects for url (" + request.url + ")";
    case HttpError::Failure::TooLarge:
      // With the limit of 32 * 1024 * 1024 the page reads "larger than 33554432 bytes".
      return "error reading the answer of url (" + normalized(http->url) + "): its body is larger than " +
             std::to_string(options.document_limit) + " bytes";
    case HttpError::Failure::Transfer: return sending(http->url) + http->transfer_text;
    // These leave the switch for the general text below.
    case HttpError::Failure::Stopped:
    case HttpError::Failure::Other: break;
  }
  return sending(http->url) + http->message;
}

}  // namespace

std::string out_of_scope_text(const std::string& url) { return "url not allowed on the configured scope: " + url; }

std::expected<void, std::string> check_request(const FetchRequest& request) {
  if (!is_token(request.method)) return std::unexpected("invalid method: " + request.method);
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return std::unexpected("invalid header name: " + name);
    // A CR or LF inside a value would end the header line and let the rest be read as another
    // header.
    for (const char c : value)
      if (c == '\r' || c == '\n' || c == '\0') return std::unexpected("invalid header value for " + name);
  }
  return {};
}

std::shared_ptr<tarnwick::http::Client> make_fetch_client(const FetchOptions& options) {
  tarnwick::http::ClientOptions client;
  client.user_agent = options.user_agent;
  client.connect_timeout = options.stall_limit;
  client.head_timeout = options.stall_limit;
  // The head's time limit starts again whenever something moves, so a slow but steady request is
  // not cut off.
  client.head_timeout_restarts_on_progress = true;
  client.idle_timeout = options.stall_limit;
  client.min_rate = 0;  // no rate limit: only a stall fails a request
  client.document_limit = kMaxFetchBodyBytes;
  client.max_redirects = options.max_redirects;
  client.proxy = options.proxy;
  return tarnwick::http::Client::create(std::move(client));
}

std::expected<FetchResponse, std::string> perform_fetch(tarnwick::http::Client& client, const FetchRequest& request,
                                                        const AddressScope& scope, std::stop_token cancel) {
  if (auto checked = check_request(request); !checked) return std::unexpected(checked.error());
  const auto address = parse_address(request.url);
  if (!address || !scope.admits(*address)) return std::unexpected(out_of_scope_text(request.url));
  // The callback holds `scope` by reference, which is sound because both the send and the reading
  // of the body end before this function returns.
  tarnwick::http::Request sent{
      .method = request.method,
      .url = address->normalized,
      .headers = page_headers(request.headers),
      .body = request.body,
      .compressed = true,
      .scope_check = [&scope](const std::string& url) { return scope_refusal(scope, url); },
  };
  // A stop usually surfaces as some transfer error, so the token is asked first and the page gets
  // one fixed text for it.
  const auto failed = [&](const TarnwickError& error) {
    if (cancel.stop_requested()) return std::unexpected(std::string("Request cancelled"));
    return std::unexpected(failure_text(error, request, client.options()));
  };
  auto response = client.send(std::move(sent), cancel);
  if (!response) return failed(response.error());
  auto body = response->read_all();
  if (!body) return failed(body.error());
  // A stop that arrives just as the body completes still counts, and the finished answer is
  // discarded.
  if (cancel.stop_requested()) return std::unexpected(std::string("Request cancelled"));

  const tarnwick::http::ResponseHead& head = response->head();
  FetchResponse answer;
  answer.status = head.status;
  const auto phrase = tarnwick::http::reason_phrase(head.status);
  // The standard phrase for the status wins; the server's own wording is used only when the code
  // has none.
  answer.status_text = phrase ? std::string(*phrase) : head.reason;
  answer.url = normalized(head.url);
  answer.headers = head.headers;
  answer.body = std::move(*body);
  return answer;
}

}  // namespace vv
