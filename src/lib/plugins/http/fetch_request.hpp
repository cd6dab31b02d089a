#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "http/client.hpp"
#include "http/head_parser.hpp"
#include "http/stall_watch.hpp"
#include "lib/permissions/address_scope.hpp"

namespace vv {

// The largest answer body a fetch keeps in memory.
inline constexpr std::size_t kMaxFetchBodyBytes = 32 * 1024 * 1024;

using HeaderList = tarnwick::http::HeaderList;

struct FetchRequest {
  std::string method = "GET";
  std::string url;
  HeaderList headers;
  std::optional<std::string> body;
};

struct FetchResponse {
  long status = 0;
  std::string status_text;
  std::string url;  // the final address, after redirects
  HeaderList headers;
  std::string body;
};

struct FetchOptions {
  // Unset: the environment's proxy settings; empty: no proxy; otherwise the proxy's address.
  std::optional<std::string> proxy;
  // Sent unless the request names its own User-Agent.
  std::string user_agent;
  int max_redirects = 20;
  // A request that makes no progress (connecting, sending, or receiving) for this long fails.
  std::chrono::milliseconds stall_limit = tarnwick::http::kRequestStallLimit;
};

// The refusal of an address outside the scope.
std::string out_of_scope_text(const std::string& url);

// Checks a request's method and headers before it is kept: a method that is a token, header
// names that are tokens and values without line breaks.
std::expected<void, std::string> check_request(const FetchRequest& request);

// The client of the page's fetches, with connections and cookies of its own: the proxy, user
// agent and redirect count of `options`, no progress for the stall limit failing a request, and
// bodies up to `kMaxFetchBodyBytes`.
std::shared_ptr<tarnwick::http::Client> make_fetch_client(const FetchOptions& options);

// Sends `request` on `client` (one of `make_fetch_client`), compressed answers accepted, and
// reads the whole answer. The request's own Host, Content-Length, Transfer-Encoding, Connection
// and Upgrade headers are dropped: the client frames the request. The address, and every
// address a redirect leads to, must be admitted by `scope` before a connection is made to it;
// redirects follow the client's rules. A stop
// requested on `cancel` ends the transfer at once, wherever it waits, with "Request cancelled".
// A request fails when it makes no progress for the stall limit, and when the answer's body
// grows past `kMaxFetchBodyBytes`.
std::expected<FetchResponse, std::string> perform_fetch(tarnwick::http::Client& client, const FetchRequest& request,
                                                        const AddressScope& scope, std::stop_token cancel);

}  // namespace vv
