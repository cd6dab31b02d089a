#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>

#include "error.hpp"
#include "http/head_parser.hpp"
#include "http/request.hpp"

namespace tarnwick::http {

struct ClientOptions {
  // Sent as the User-Agent header when not empty.
  std::string user_agent;
  std::chrono::milliseconds connect_timeout{30'000};
  // Longest time from sending a request to the end of its final response head.
  std::chrono::milliseconds head_timeout{60'000};
  // Whether bytes moving either way before the head start `head_timeout` anew: then it bounds
  // a wait without progress (a slow upload that keeps sending is none) instead of the whole wait.
  bool head_timeout_restarts_on_progress = false;
  // Longest wait for the next piece of a body that is read whole (`Response::read_all`).
  std::chrono::milliseconds idle_timeout{60'000};
  // A transfer whose rate stays below `min_rate` bytes a second for `rate_window` ends with
  // `Timeout`, even when each piece comes within the waits above.
  std::uint32_t min_rate = 1024;
  std::chrono::seconds rate_window{60};
  // The largest body `Response::read_all` takes (JSON documents), checked against the
  // Content-Length and while reading.
  std::uint64_t document_limit = std::uint64_t{32} << 20;
  // Redirects followed for one request; the next one fails it.
  long max_redirects = 10;
  // Certificates (PEM) trusted instead of the system's; empty: the system's.
  std::string ca_file;
  // Unset: the environment's proxy variables decide; empty: no proxy; otherwise the proxy's URL.
  std::optional<std::string> proxy;
};

struct ResponseHead {
  long status = 0;
  std::string reason;  // the status line's phrase, possibly empty
  HeaderList headers;  // as received, names as sent
  std::string url;     // the address answered, after redirects
  // The length of the body handed out: unknown for a body that is decoded and for a HEAD.
  std::optional<std::uint64_t> content_length;
};

// What a whole body read may take.
struct BodyLimits {
  std::uint64_t max_bytes = 0;
  std::chrono::milliseconds idle{60'000};  // the longest wait for each piece
  // When the body must have ended; unset: no whole-time limit.
  std::optional<std::chrono::steady_clock::time_point> deadline = {};
};

// The most body bytes one transfer holds before its consumer takes them: curl waits meanwhile.
inline constexpr std::size_t kBodyWindow = std::size_t{256} << 10;

// What a transfer holds of its body (for tests): the largest backlog it has had, the memory its
// body buffers hold now, and the most memory a whole read of the body (`read_all`) has held.
struct BodyMemory {
  std::size_t peak_pending = 0;
  std::size_t capacity = 0;
  std::size_t peak_whole_body = 0;
};

namespace detail {
struct Transfer;
}

class Client;

// The body of one response, read piece by piece on the calling thread. Dropping it ends the
// transfer.
class Response {
 public:
  Response(Response&&) noexcept;
  Response& operator=(Response&&) noexcept;
  ~Response();

  const ResponseHead& head() const;

  // The next piece of the body, waiting at most `wait` for it; nullopt once the body has ended.
  // `Timeout` when no piece arrives in time, `Http` when the transfer fails or is stopped. The
  // bytes stay valid until the next call.
  Result<std::optional<std::string_view>> next_piece(std::chrono::milliseconds wait);

  // The rest of the body, each piece within the client's idle timeout; `Http` at once when it
  // declares or reaches more than the client's document limit.
  Result<std::string> read_all();
  // The same within `limits`: `Http` (`TooLarge`) past `max_bytes`, `Timeout` when a piece does
  // not come within `idle` or the body has not ended by the deadline.
  Result<std::string> read_all(const BodyLimits& limits);

  BodyMemory body_memory() const;

 private:
  friend class Client;
  Response(std::shared_ptr<Client> client, std::unique_ptr<detail::Transfer> transfer,
           std::stop_token stop);

  std::shared_ptr<Client> client_;
  std::unique_ptr<detail::Transfer> transfer_;
  std::stop_token stop_;
};

// The HTTP client on libcurl, meant to be shared by the requests of the program (and safe to use
// from many threads at once): TLS verified against the system's certificates, the environment's
// proxy settings, an in-memory cookie store, connections, DNS answers and TLS sessions reused
// across requests and threads (an HTTP/1 connection on which bytes came after its answer is not
// used again). A response head with a Content-Length that does not fit 64 bits, or with two that
// differ, fails the request. Redirects are followed here, on the same transfer, under the
// rules of `follow_redirect`; only http and https URLs are fetched, and a request that is on
// https is never redirected to another scheme.
class Client : public std::enable_shared_from_this<Client> {
 public:
  static std::shared_ptr<Client> create(ClientOptions options = {});
  ~Client();
  Client(const Client&) = delete;
  Client& operator=(const Client&) = delete;

  const ClientOptions& options() const { return options_; }

  // Sends `request` and waits for the final response's head. `Http` when the request cannot be
  // made (bad URL, no connection, TLS failure), is refused (its scope check, a redirect off
  // https) or redirected too often; `Timeout` when connecting or the head takes longer than
  // allowed; a stop request ends the wait with `Http`. Errors name the address being fetched.
  Result<Response> send(Request request, std::stop_token stop = {});
  // Sends a GET for `url`.
  Result<Response> get(std::string_view url, std::stop_token stop = {});

  // The body memory that the pooled, idle transfers hold (for tests).
  std::size_t idle_body_capacity() const;

 private:
  friend class Response;
  struct Shared;
  explicit Client(ClientOptions options);
  std::unique_ptr<detail::Transfer> acquire();
  void release(std::unique_ptr<detail::Transfer> transfer);

  ClientOptions options_;
  std::unique_ptr<Shared> shared_;
};

}  // namespace tarnwick::http
