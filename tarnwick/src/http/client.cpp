#include "http/client.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "http/curl_setup.hpp"
#include "http/head_parser.hpp"
#include "http/redirect.hpp"
#include "http/stall_watch.hpp"

namespace tarnwick::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxIdleTransfers = 32;
constexpr long kBufferSize = 64 * 1024;

using Failure = HttpError::Failure;

}  // namespace

namespace detail {

// One reusable easy handle in a multi handle of its own; the multi handle keeps the
// connections, so a pooled transfer reuses them for the next request.
struct Transfer {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  bool attached = false;
  char error[CURL_ERROR_SIZE] = {};
  // The request of the current step of the redirects, which the easy handle points into (its
  // body), and its header lines.
  Request request;
  curl_slist* header_lines = nullptr;
  std::string url;

  bool head_done = false;
  bool redirecting = false;   // the head is a redirect's: its body is dropped
  std::size_t dropped = 0;    // body bytes of the redirect dropped
  ResponseHead head;
  HeadParser parser;
  // Body bytes received and not yet handed out: at most `kBodyWindow`, the room reserved once
  // per transfer, so the buffer never grows past it. Once it is full curl is paused and resumed
  // when the piece has been handed out.
  std::string pending;
  std::string piece;  // the piece last handed out
  bool paused = false;
  std::size_t peak_pending = 0;
  bool finished = false;
  CURLcode result = CURLE_OK;

  // The client's options are set once, the request's at each `start`.
  Transfer(const ClientOptions& options, CURLSH* share) {
    if (!multi || !easy) return;
    set_up_transfer(easy, ConnectionSettings{options.connect_timeout, options.proxy, options.ca_file});
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(options.min_rate));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(options.rate_window.count()));
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kBufferSize);
    curl_easy_setopt(easy, CURLOPT_SHARE, share);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "");  // the cookie engine (its store is shared), no file
    if (!options.user_agent.empty()) {
      curl_easy_setopt(easy, CURLOPT_USERAGENT, options.user_agent.c_str());
    }
  }
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;

  ~Transfer() {
    detach();
    curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    curl_slist_free_all(header_lines);
  }

  void detach() {
    if (attached) curl_multi_remove_handle(multi, easy);
    attached = false;
  }

  // Sets the easy handle up for `request` as it stands (`url` already names its address).
  void start() {
    error[0] = '\0';
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    set_method();
    set_header_lines();
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, request.compressed ? "" : nullptr);
    head_done = false;
    redirecting = false;
    dropped = 0;
    head = {};
    parser.clear();
    free_body();
    paused = false;
    peak_pending = 0;
    finished = false;
    result = CURLE_OK;
  }

  void set_method() {
    // Back to a plain GET first: a pooled handle keeps the last request's method.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t{-1});
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, nullptr);
    if (request.method == "GET" && !request.body) return;
    if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
    if (request.body) {
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body->size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body->data());
    }
  }

  void set_header_lines() {
    curl_slist* lines = nullptr;
    bool has_type = false;
    for (const auto& [name, value] : request.headers) {
      has_type = has_type || same_field_name(name, "content-type");
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      lines = curl_slist_append(lines, line.c_str());
    }
    // libcurl would name a form type for a body of its own accord: the request's type, or none.
    if (request.body && !has_type) lines = curl_slist_append(lines, "Content-Type:");
    lines = curl_slist_append(lines, "Expect:");
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, lines);
    curl_slist_free_all(header_lines);
    header_lines = lines;
  }

  // Lets go of the request's memory, for an idle transfer.
  void forget_request() {
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(header_lines);
    header_lines = nullptr;
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, nullptr);
    request = {};
  }

  // Gives the body buffers' memory back: an idle transfer keeps none.
  void free_body() {
    std::string().swap(pending);
    std::string().swap(piece);
  }

  // The heap memory of the body buffers (a short string's room inside the object is none).
  std::size_t body_capacity() const {
    const auto heap = [](const std::string& text) {
      return text.capacity() > std::string().capacity() ? text.capacity() : 0;
    };
    return heap(pending) + heap(piece);
  }

  // Moves the received bytes into `piece` and lets curl go on where it was paused for room.
  std::string_view hand_out() {
    piece.swap(pending);
    pending.clear();
    if (paused) {
      paused = false;
      // May deliver the held chunk again through `on_body` before it returns.
      curl_easy_pause(easy, CURLPAUSE_CONT);
    }
    return piece;
  }

  TarnwickError error_of(CURLcode code) const {
    std::string message = error[0] != '\0' ? std::string(error) : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) return timed_out(std::move(message));
    return TarnwickError::http(
        HttpError{std::move(message), std::nullopt, url, Failure::Transfer, curl_easy_strerror(code)});
  }

  TarnwickError failed(Failure failure, std::string message) const {
    return TarnwickError::http(HttpError{std::move(message), std::nullopt, url, failure});
  }

  TarnwickError timed_out(std::string reason) const {
    return TarnwickError::timeout().with_source(url, std::move(reason));
  }

  TarnwickError abandoned() const {
    return failed(Failure::Stopped, "request abandoned");
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const size_t length = size * count;
    // Trailers after the body are not part of the head.
    if (self.head_done) return length;
    if (self.parser.feed(std::string_view(data, length)) != HeadParser::Line::End) return length;
    long status = 0;
    curl_easy_getinfo(self.easy, CURLINFO_RESPONSE_CODE, &status);
    if (status >= 100 && status < 200) return length;
    self.head_done = true;
    self.redirecting = is_redirect(status) && !self.parser.location().empty();
    self.head.status = status;
    self.head.reason = self.parser.reason();
    self.head.url = self.url;
    const auto encoding = header_value(self.parser.headers(), "content-encoding");
    const bool decoded = self.request.compressed && encoding && !same_field_name(*encoding, "identity");
    if (!decoded && self.request.method != "HEAD") self.head.content_length = self.parser.content_length();
    self.head.headers = self.parser.take_headers();
    return length;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Bodies of redirects and interim responses are not part of the response.
    if (!self.head_done) return length;
    if (self.redirecting) {
      self.dropped += length;
      return length;
    }
    // A paused write has taken none of the chunk: curl hands the same bytes again on resuming.
    if (!self.pending.empty() && self.pending.size() + length > kBodyWindow) {
      self.paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    if (self.pending.capacity() < kBodyWindow) self.pending.reserve(kBodyWindow);
    self.pending.append(data, length);
    self.peak_pending = std::max(self.peak_pending, self.pending.size());
    return length;
  }

  enum class Wait { ready, timed_out, stopped };

  // Drives the transfer on this thread until `ready()` holds or the transfer has finished; it
  // times out at the deadline of `watch`, which bytes moving either way put off when
  // `progress_counts`.
  template <class Ready>
  Wait pump(StallWatch& watch, const std::stop_token& stop, Ready ready, bool progress_counts = false) {
    std::stop_callback wake(stop, [this] { curl_multi_wakeup(multi); });
    for (;;) {
      int running = 0;
      if (const CURLMcode code = curl_multi_perform(multi, &running); code != CURLM_OK) {
        finished = true;
        result = CURLE_FAILED_INIT;
        std::snprintf(error, sizeof error, "%s", curl_multi_strerror(code));
      }
      int queued = 0;
      while (CURLMsg* message = curl_multi_info_read(multi, &queued)) {
        if (message->msg == CURLMSG_DONE) {
          finished = true;
          result = message->data.result;
        }
      }
      if (finished || ready()) return Wait::ready;
      if (stop.stop_requested()) return Wait::stopped;
      if (progress_counts) watch.stalled(bytes_received(), bytes_sent());
      const auto now = Clock::now();
      if (now >= watch.deadline()) return Wait::timed_out;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(watch.deadline() - now);
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)),
                      nullptr);
    }
  }

  std::uint64_t bytes_received() const { return bytes(CURLINFO_SIZE_DOWNLOAD_T, CURLINFO_HEADER_SIZE); }
  std::uint64_t bytes_sent() const { return bytes(CURLINFO_SIZE_UPLOAD_T, CURLINFO_REQUEST_SIZE); }

  // A body's byte count and a head's, added.
  std::uint64_t bytes(CURLINFO body_info, CURLINFO head_info) const {
    curl_off_t body = 0;
    long head_bytes = 0;
    curl_easy_getinfo(easy, body_info, &body);
    curl_easy_getinfo(easy, head_info, &head_bytes);
    return static_cast<std::uint64_t>(body) + static_cast<std::uint64_t>(head_bytes);
  }
};

}  // namespace detail

struct Client::Shared {
  CURLSH* share = curl_share_init();
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks;

  std::mutex pool_mutex;
  std::vector<std::unique_ptr<detail::Transfer>> idle;

  Shared() {
    curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Shared::lock);
    curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Shared::unlock);
    curl_share_setopt(share, CURLSHOPT_USERDATA, this);
    // Connections are not put into the share: libcurl does not support sharing them between
    // threads; pooled transfers keep them instead.
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
    curl_share_setopt(share, CURLSHOPT_SHARE, CURL_LOCK_DATA_COOKIE);
  }

  ~Shared() {
    idle.clear();
    curl_share_cleanup(share);
  }

  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].lock();
  }
  static void unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Shared*>(user)->locks[static_cast<std::size_t>(data)].unlock();
  }
};

Client::Client(ClientOptions options)
    : options_(std::move(options)), shared_(std::make_unique<Shared>()) {}

Client::~Client() = default;

std::shared_ptr<Client> Client::create(ClientOptions options) {
  init_curl();
  return std::shared_ptr<Client>(new Client(std::move(options)));
}

std::unique_ptr<detail::Transfer> Client::acquire() {
  {
    std::lock_guard lock(shared_->pool_mutex);
    if (!shared_->idle.empty()) {
      auto transfer = std::move(shared_->idle.back());
      shared_->idle.pop_back();
      return transfer;
    }
  }
  return std::make_unique<detail::Transfer>(options_, shared_->share);
}

void Client::release(std::unique_ptr<detail::Transfer> transfer) {
  // A transfer dropped while paused holds curl's unread chunk: it is not reused.
  if (transfer->paused) return;
  transfer->detach();
  transfer->forget_request();
  transfer->free_body();
  std::lock_guard lock(shared_->pool_mutex);
  if (shared_->idle.size() < kMaxIdleTransfers) shared_->idle.push_back(std::move(transfer));
}

Result<Response> Client::get(std::string_view url, std::stop_token stop) {
  return send(Request{.url = std::string(url)}, std::move(stop));
}

Result<Response> Client::send(Request request, std::stop_token stop) {
  auto transfer = acquire();
  if (!transfer->multi || !transfer->easy) {
    return fail_with(TarnwickError::http(HttpError{"cannot create a transfer", std::nullopt, request.url}));
  }
  auto& t = *transfer;
  t.request = std::move(request);
  const auto failing = [&](TarnwickError error) {
    release(std::move(transfer));
    return fail_with(std::move(error));
  };
  // One wait for the final head, across the redirects.
  StallWatch head_wait(options_.head_timeout);
  const bool progress_counts = options_.head_timeout_restarts_on_progress;
  const auto timed_out = [&] {
    return t.timed_out(progress_counts ? head_wait.text()
                                       : "no response head within " + std::to_string(options_.head_timeout.count()) + " ms");
  };
  for (long redirects = 0;; ++redirects) {
    t.url = t.request.url;
    if (t.request.scope_check) {
      if (auto refusal = t.request.scope_check(t.request.url)) return failing(t.failed(Failure::Refused, *refusal));
    }
    t.start();
    if (curl_multi_add_handle(t.multi, t.easy) != CURLM_OK) {
      return failing(t.failed(Failure::Other, "cannot start the request"));
    }
    t.attached = true;
    if (progress_counts) head_wait.moved();

    const auto wait = t.pump(head_wait, stop, [&] { return t.head_done; }, progress_counts);
    if (wait == detail::Transfer::Wait::timed_out) return failing(timed_out());
    if (wait == detail::Transfer::Wait::stopped) return failing(t.abandoned());
    if (!t.head_done) {
      if (t.result != CURLE_OK) return failing(t.error_of(t.result));
      curl_easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &t.head.status);
      t.head.content_length = t.parser.content_length();
      t.head.url = t.url;
      t.head_done = true;
    }
    if (!t.redirecting) break;

    if (redirects >= options_.max_redirects) {
      return failing(t.failed(Failure::TooManyRedirects,
                              "Maximum (" + std::to_string(options_.max_redirects) + ") redirects followed"));
    }
    const std::string location = t.parser.location();
    const auto next = resolve_location(t.url, location);
    if (auto refusal = downgrade_refusal(t.url, next.value_or(location))) {
      return failing(t.failed(Failure::Refused, std::move(*refusal)));
    }
    if (!next) return failing(t.failed(Failure::BadRedirect, "invalid redirect location: " + location));
    // The redirect's body is read and dropped, so that its connection serves the next step; one
    // longer than the window is cut off instead (its connection closes).
    const auto drained = t.pump(head_wait, stop, [&] { return t.dropped > kBodyWindow; }, progress_counts);
    if (drained == detail::Transfer::Wait::stopped) return failing(t.abandoned());
    t.detach();
    follow_redirect(t.request, t.head.status, *next);
  }
  return Response(shared_from_this(), std::move(transfer), std::move(stop));
}

Response::Response(std::shared_ptr<Client> client, std::unique_ptr<detail::Transfer> transfer,
                   std::stop_token stop)
    : client_(std::move(client)), transfer_(std::move(transfer)), stop_(std::move(stop)) {}

Response::Response(Response&&) noexcept = default;

Response& Response::operator=(Response&& other) noexcept {
  if (this != &other) {
    if (transfer_) client_->release(std::move(transfer_));
    client_ = std::move(other.client_);
    transfer_ = std::move(other.transfer_);
    stop_ = std::move(other.stop_);
  }
  return *this;
}

Response::~Response() {
  if (transfer_) client_->release(std::move(transfer_));
}

const ResponseHead& Response::head() const { return transfer_->head; }

Result<std::optional<std::string_view>> Response::next_piece(std::chrono::milliseconds wait) {
  auto& t = *transfer_;
  const auto take = [&]() -> Result<std::optional<std::string_view>> {
    if (!t.pending.empty()) return std::optional<std::string_view>(t.hand_out());
    if (t.result != CURLE_OK) return fail_with(t.error_of(t.result));
    return std::optional<std::string_view>();
  };
  if (!t.pending.empty() || t.finished) return take();
  StallWatch watch(wait);
  switch (t.pump(watch, stop_, [&] { return !t.pending.empty(); })) {
    case detail::Transfer::Wait::ready: return take();
    case detail::Transfer::Wait::timed_out: return fail_with(t.timed_out(watch.text()));
    case detail::Transfer::Wait::stopped: return fail_with(t.abandoned());
  }
  return fail_with(t.abandoned());
}

BodyMemory Response::body_memory() const {
  return BodyMemory{transfer_->peak_pending, transfer_->body_capacity()};
}

std::size_t Client::idle_body_capacity() const {
  std::lock_guard lock(shared_->pool_mutex);
  std::size_t total = 0;
  for (const auto& transfer : shared_->idle) total += transfer->body_capacity();
  return total;
}

Result<std::string> Response::read_all() {
  const ClientOptions& options = client_->options();
  return read_all(BodyLimits{options.document_limit, options.idle_timeout});
}

Result<std::string> Response::read_all(const BodyLimits& limits) {
  auto& t = *transfer_;
  const auto too_large = [&] {
    return fail_with(t.failed(Failure::TooLarge, "response body larger than the limit of " +
                                                     std::to_string(limits.max_bytes) + " bytes"));
  };
  const auto declared = head().content_length;
  if (declared.value_or(0) > limits.max_bytes) return too_large();
  std::string body;
  body.reserve(declared.value_or(0));
  for (;;) {
    auto wait = limits.idle;
    if (limits.deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*limits.deadline - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) return fail_with(t.timed_out("the body did not end in time"));
      wait = std::min(wait, left);
    }
    auto piece = next_piece(wait);
    if (!piece) return fail_with(std::move(piece.error()));
    if (!*piece) return body;
    if ((*piece)->size() > limits.max_bytes - body.size()) return too_large();
    body.append(**piece);
  }
}

}  // namespace tarnwick::http
