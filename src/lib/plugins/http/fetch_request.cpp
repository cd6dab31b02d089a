#include "lib/plugins/http/fetch_request.hpp"

#include <curl/curl.h>

#include <cctype>
#include <chrono>
#include <memory>

#include "http/curl_setup.hpp"
#include "http/head_parser.hpp"
#include "http/stall_watch.hpp"
#include "http/status_text.hpp"

namespace vv {
namespace {

using tarnwick::http::same_field_name;

bool is_token(std::string_view text) {
  if (text.empty()) return false;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte)) continue;
    if (std::string_view("!#$%&'*+-.^_`|~").find(c) == std::string_view::npos) return false;
  }
  return true;
}

struct Received {
  explicit Received(std::chrono::milliseconds stall_limit) : watch(stall_limit) {}

  long status = 0;
  // A new head (after 100 Continue or a proxy's answer) replaces the one before.
  tarnwick::http::HeadParser head;
  std::string body;
  std::stop_token cancel;
  bool body_too_large = false;

  // Bytes moving either way, or a header line, count as progress.
  tarnwick::http::StallWatch watch;
  bool stalled = false;
};

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  received.watch.moved();
  received.head.feed(std::string_view(data, size * count));
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& received = *static_cast<Received*>(user);
  if (received.cancel.stop_requested()) return 0;
  if (size * count > kMaxFetchBodyBytes - received.body.size()) {
    received.body_too_large = true;
    return 0;
  }
  received.body.append(data, size * count);
  return size * count;
}

int on_progress(void* user, curl_off_t, curl_off_t received_bytes, curl_off_t, curl_off_t sent_bytes) {
  auto& received = *static_cast<Received*>(user);
  if (received.cancel.stop_requested()) return 1;
  if (received.watch.stalled(static_cast<std::uint64_t>(received_bytes), static_cast<std::uint64_t>(sent_bytes))) {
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

// Runs `easy` to its end on this thread, as curl_easy_perform would, except that a stop on
// `cancel` wakes the wait for the network at once: CURLE_ABORTED_BY_CALLBACK then.
CURLcode perform_until_cancelled(CURL* easy, const std::stop_token& cancel) {
  CURLM* multi = curl_multi_init();
  if (!multi) return CURLE_OUT_OF_MEMORY;
  if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
    curl_multi_cleanup(multi);
    return CURLE_FAILED_INIT;
  }
  CURLcode result = CURLE_ABORTED_BY_CALLBACK;
  {
    std::stop_callback wake(cancel, [multi] { curl_multi_wakeup(multi); });
    for (bool finished = false; !finished && !cancel.stop_requested();) {
      int running = 0;
      if (curl_multi_perform(multi, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        result = message->data.result;
        finished = true;
      }
      // At most a second between two looks, so that the progress function sees a stall.
      if (!finished) curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
    }
  }
  curl_multi_remove_handle(multi, easy);
  curl_multi_cleanup(multi);
  return result;
}

// One request and its answer, without following redirects.
std::expected<Received, std::string> exchange(const FetchRequest& request, const std::string& url,
                                              const FetchOptions& options, const std::stop_token& cancel) {
  tarnwick::http::init_curl();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return std::unexpected(std::string("the HTTP client could not be created"));
  CURL* handle = easy.get();
  Received received(options.stall_limit);
  received.cancel = cancel;
  tarnwick::http::set_up_transfer(handle, {options.stall_limit, options.proxy, {}});
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(handle, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &received);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &received);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &received);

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
    has_agent = has_agent || same_field_name(name, "user-agent");
    has_type = has_type || same_field_name(name, "content-type");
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

  received.watch.moved();
  const CURLcode code = perform_until_cancelled(handle, cancel);
  if (cancel.stop_requested()) return std::unexpected(std::string("Request cancelled"));
  if (received.stalled)
    return std::unexpected("error sending request for url (" + url + "): operation timed out, " +
                           received.watch.text());
  if (received.body_too_large)
    return std::unexpected("error reading the answer of url (" + url + "): its body is larger than " +
                           std::to_string(kMaxFetchBodyBytes) + " bytes");
  if (code != CURLE_OK) return std::unexpected("error sending request for url (" + url + "): " + curl_easy_strerror(code));
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &received.status);
  return received;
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
                                                        const FetchOptions& options, std::stop_token cancel) {
  if (auto checked = check_request(original); !checked) return std::unexpected(checked.error());
  FetchRequest request = original;
  std::string url = request.url;
  for (int redirects = 0;; ++redirects) {
    const auto address = parse_address(url);
    if (!address || !scope.admits(*address)) return std::unexpected(out_of_scope_text(url));
    auto received = exchange(request, address->normalized, options, cancel);
    if (!received) return std::unexpected(received.error());
    const long status = received->status;
    const auto location = tarnwick::http::header_value(received->head.headers(), "location");
    const bool redirect = status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
    if (!redirect || !location) {
      FetchResponse response;
      response.status = status;
      const auto phrase = tarnwick::http::reason_phrase(status);
      response.status_text = phrase ? std::string(*phrase) : received->head.reason();
      response.url = address->normalized;
      response.headers = received->head.take_headers();
      response.body = std::move(received->body);
      return response;
    }
    if (redirects >= options.max_redirects) return std::unexpected("too many redirects for url (" + request.url + ")");
    const auto next = tarnwick::http::resolve_location(address->normalized, *location);
    if (!next) return std::unexpected("invalid redirect location: " + *location);
    if (status == 303 ? request.method != "HEAD" : (status <= 302 && request.method == "POST")) {
      request.method = "GET";
      request.body.reset();
      std::erase_if(request.headers, [](const auto& header) {
        return same_field_name(header.first, "content-type") || same_field_name(header.first, "content-length");
      });
    }
    if (const auto next_address = parse_address(*next); !next_address || !same_origin(*address, *next_address))
      std::erase_if(request.headers, [](const auto& header) { return same_field_name(header.first, "authorization"); });
    url = *next;
  }
}

}  // namespace vv
