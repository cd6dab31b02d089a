#include "lib/plugins/http/fetch_request.hpp"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <memory>

#include "http/status_text.hpp"

namespace vv {
namespace {

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

bool same_text(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string trimmed(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' || text.back() == '\n'))
    text.remove_suffix(1);
  return std::string(text);
}

using Clock = std::chrono::steady_clock;

struct Received {
  long status = 0;
  std::string reason;
  HeaderList headers;
  std::string body;
  const std::atomic<bool>* cancelled = nullptr;
  bool body_too_large = false;

  // The stall watch: the time of the last byte that moved either way.
  std::chrono::milliseconds stall_limit{};
  Clock::time_point last_progress;
  curl_off_t received_bytes = 0;
  curl_off_t sent_bytes = 0;
  bool stalled = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  received.last_progress = Clock::now();
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new head (after 100 Continue or a proxy's answer) replaces the one before.
    received.headers.clear();
    received.reason.clear();
    const auto first = line.find(' ');
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos) received.reason = trimmed(line.substr(second + 1));
    return size * count;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    received.headers.emplace_back(std::string(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  if (received.cancelled->load()) return 0;
  if (size * count > kMaxFetchBodyBytes - received.body.size()) {
    received.body_too_large = true;
    return 0;
  }
  received.body.append(data, size * count);
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t received_bytes, curl_off_t, curl_off_t sent_bytes) {
  auto& received = *static_cast<Received*>(user);
  if (received.cancelled->load()) return 1;
  const auto now = Clock::now();
  if (received_bytes != received.received_bytes || sent_bytes != received.sent_bytes) {
    received.received_bytes = received_bytes;
    received.sent_bytes = sent_bytes;
    received.last_progress = now;
  } else if (now - received.last_progress >= received.stall_limit) {
    received.stalled = true;
    return 1;
  }
  return 0;
}

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct UrlDeleter {
  void operator()(CURLU* url) const { curl_url_cleanup(url); }
};

// One request and its answer, without following redirects.
std::expected<Received, std::string> exchange(const FetchRequest& request, const std::string& url,
                                              const FetchOptions& options, const std::atomic<bool>& cancelled) {
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(std::string("the HTTP client could not be created"));
  CURL* handle = easy.get();
  Received received;
  received.cancelled = &cancelled;
  received.stall_limit = options.stall_limit;
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &received);
  curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(options.stall_limit.count()));
  if (options.proxy) curl_easy_setopt(handle, CURLOPT_PROXY, options.proxy->c_str());

  if (request.method == "GET" && !request.body) {
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  } else if (request.method == "HEAD") {
    curl_easy_setopt(handle, CURLOPT_NOBODY, 1L);
  } else {
    curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  if (request.body) {
    curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
    curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.body->data());
  }

  curl_slist* list = nullptr;
  bool has_agent = false, has_type = false;
  for (const auto& [name, value] : request.headers) {
    has_agent = has_agent || same_text(name, "user-agent");
    has_type = has_type || same_text(name, "content-type");
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    list = curl_slist_append(list, line.c_str());
  }
  if (!has_agent) {
    const std::string line = options.user_agent.empty() ? "User-Agent:" : "User-Agent: " + options.user_agent;
    list = curl_slist_append(list, line.c_str());
  }
  // libcurl would name a form type for a body of its own accord; the page's type, or none.
  if (request.body && !has_type) list = curl_slist_append(list, "Content-Type:");
  list = curl_slist_append(list, "Expect:");
  std::unique_ptr<curl_slist, ListDeleter> headers(list);
  curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

  received.last_progress = Clock::now();
  const CURLcode code = curl_easy_perform(handle);
  if (cancelled.load()) return std::unexpected(std::string("Request cancelled"));
  if (received.stalled)
    return std::unexpected("error sending request for url (" + url + "): operation timed out, no progress for " +
                           std::to_string(options.stall_limit.count()) + " ms");
  if (received.body_too_large)
    return std::unexpected("error reading the answer of url (" + url + "): its body is larger than " +
                           std::to_string(kMaxFetchBodyBytes) + " bytes");
  if (code != CURLE_OK) return std::unexpected("error sending request for url (" + url + "): " + curl_easy_strerror(code));
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &received.status);
  return received;
}

std::optional<std::string> header_value(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (same_text(key, name)) return value;
  return std::nullopt;
}

// `location` read against `base`, as an absolute address.
std::optional<std::string> resolve_location(const std::string& base, const std::string& location) {
  std::unique_ptr<CURLU, UrlDeleter> url(curl_url());
  if (!url || curl_url_set(url.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return std::nullopt;
  if (curl_url_set(url.get(), CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK)
    return std::nullopt;
  char* text = nullptr;
  if (curl_url_get(url.get(), CURLUPART_URL, &text, 0) != CURLUE_OK) return std::nullopt;
  std::string out(text);
  curl_free(text);
  return out;
}

bool same_origin(const Address& a, const Address& b) {
  return a.scheme == b.scheme && a.host == b.host && a.port == b.port;
}

}  // namespace

std::string out_of_scope_text(const std::string& url) { return "url not allowed on the configured scope: " + url; }

std::expected<void, std::string> check_request(const FetchRequest& request) {
  if (!is_token(request.method)) return std::unexpected("invalid method: " + request.method);
  for (const auto& [name, value] : request.headers) {
    if (!is_token(name)) return std::unexpected("invalid header name: " + name);
    for (const char c : value)
      if (c == '\r' || c == '\n' || c == '\0') return std::unexpected("invalid header value for " + name);
  }
  return {};
}

std::expected<FetchResponse, std::string> perform_fetch(const FetchRequest& original, const AddressScope& scope,
                                                        const FetchOptions& options,
                                                        const std::atomic<bool>& cancelled) {
  if (auto checked = check_request(original); !checked) return std::unexpected(checked.error());
  FetchRequest request = original;
  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    const auto address = parse_address(url);
    if (!address || !scope.admits(*address)) return std::unexpected(out_of_scope_text(url));
    auto received = exchange(request, address->normalized, options, cancelled);
    if (!received) return std::unexpected(received.error());
    const long status = received->status;
    const auto location = header_value(received->headers, "location");
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || !location) {
      FetchResponse response;
      response.status = status;
      const auto phrase = tarnwick::http::reason_phrase(status);
      response.status_text = phrase ? std::string(*phrase) : received->reason;
      response.url = address->normalized;
      response.headers = std::move(received->headers);
      response.body = std::move(received->body);
      return response;
    }
    if (redirects >= options.max_redirects) return std::unexpected("too many redirects for url (" + request.url + ")");
    const auto next = resolve_location(address->normalized, *location);
    if (!next) return std::unexpected("invalid redirect location: " + *location);
    if (status == 303 ? request.method != "HEAD" : (status <= 302 && request.method == "POST")) {
      request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const auto& header) {
        return same_text(header.first, "content-type") || same_text(header.first, "content-length");
      });
    }
    if (const auto next_address = parse_address(*next); !next_address || !same_origin(*address, *next_address))
      std::erase_if(request.headers, [](const auto& header) { return same_text(header.first, "authorization"); });
    url = *next;
  }
}

}  // namespace vv
