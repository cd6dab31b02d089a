#include "http/client.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <mutex>
#include <vector>

#include "http/curl_setup.hpp"
#include "http/head_parser.hpp"
#include "http/stall_watch.hpp"

namespace tarnwick::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxIdleTransfers = 32;
constexpr long kBufferSize = 64 * 1024;

bool is_https(std::string_view url) { return url.size() >= 6 && same_field_name(url.substr(0, 6), "https:"); }

}  // namespace

namespace detail {

// One reusable easy handle in a multi handle of its own; the multi handle keeps the
// connections, so a pooled transfer reuses them for the next request.
struct Transfer {
  CURLM* multi = curl_multi_init();
  CURL* easy = curl_easy_init();
  bool attached = false;
  char error[CURL_ERROR_SIZE] = {};
  std::string url;

  bool head_done = false;
  ResponseHead head;
  HeadParser parser;
  std::string refused;  // why a redirect was not followed
  // Body bytes received and not yet handed out: at most `kBodyWindow`, the room reserved once
  // per transfer, so the buffer never grows past it. Once it is full curl is paused and resumed
  // when the piece has been handed out.
  std::string pending;
  std::string piece;  // the piece last handed out
  bool paused = false;
  std::size_t peak_pending = 0;
  bool finished = false;
  CURLcode result = CURLE_OK;

  // Everything but the URL is set once: the options are the client's and never change.
  Transfer(const ClientOptions& options, CURLSH* share) {
    if (!multi || !easy) return;
    set_up_transfer(easy, ConnectionSettings{options.connect_timeout, options.proxy, options.ca_file});
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, options.max_redirects);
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
  }

  void detach() {
    if (attached) curl_multi_remove_handle(multi, easy);
    attached = false;
  }

  void reset(std::string_view new_url) {
    error[0] = '\0';
    url = new_url;
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, is_https(url) ? "https" : "http,https");
    head_done = false;
    head = {};
    parser.clear();
    refused.clear();
    free_body();
    paused = false;
    peak_pending = 0;
    finished = false;
    result = CURLE_OK;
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
    if (!refused.empty()) return TarnwickError::http(HttpError{refused, std::nullopt, url});
    std::string message = error[0] != '\0' ? std::string(error) : curl_easy_strerror(code);
    if (code == CURLE_OPERATION_TIMEDOUT) return timed_out(std::move(message));
    return TarnwickError::http(HttpError{std::move(message), std::nullopt, url});
  }

  TarnwickError timed_out(std::string reason) const {
    return TarnwickError::timeout().with_source(url, std::move(reason));
  }

  TarnwickError abandoned() const {
    return TarnwickError::http(HttpError{"request abandoned", std::nullopt, url});
  }

  static size_t on_header(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    if (self.parser.feed(std::string_view(data, size * count)) == HeadParser::Line::End) {
      long status = 0;
      curl_easy_getinfo(self.easy, CURLINFO_RESPONSE_CODE, &status);
      const bool interim = status >= 100 && status < 200;
      const bool redirected = status >= 300 && status < 400 && !self.parser.location().empty();
      if (redirected && is_https(self.url) && !self.redirect_stays_on_https()) return 0;
      if (!interim && !redirected) {
        self.head_done = true;
        self.head = ResponseHead{status, self.parser.content_length()};
      }
    }
    return size * count;
  }

  // Whether the redirect just received leads to https; records the refusal when it does not.
  bool redirect_stays_on_https() {
    char* current = nullptr;
    curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current);
    const std::string from = current ? current : url;
    const std::string to = resolve_location(from, parser.location()).value_or(parser.location());
    if (is_https(to)) return true;
    refused = "refused the redirect from " + from + " to " + to +
              ": a request made over https is not redirected to another scheme";
    return false;
  }

  static size_t on_body(char* data, size_t size, size_t count, void* user) {
    auto& self = *static_cast<Transfer*>(user);
    const std::size_t length = size * count;
    // Bodies of redirects and interim responses are not part of the response.
    if (!self.head_done) return length;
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
  // times out once `watch` sees no progress (a wait for the head counts none).
  template <class Ready>
  Wait pump(StallWatch& watch, const std::stop_token& stop, Ready ready) {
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
      const auto now = Clock::now();
      if (now >= watch.deadline()) return Wait::timed_out;
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(watch.deadline() - now);
      curl_multi_poll(multi, nullptr, 0, static_cast<int>(std::min<std::int64_t>(left.count(), 1000)),
                      nullptr);
    }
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
  transfer->free_body();
  std::lock_guard lock(shared_->pool_mutex);
  if (shared_->idle.size() < kMaxIdleTransfers) shared_->idle.push_back(std::move(transfer));
}

Result<Response> Client::get(std::string_view url, std::stop_token stop) {
  auto transfer = acquire();
  if (!transfer->multi || !transfer->easy) {
    return fail_with(TarnwickError::http(HttpError{"cannot create a transfer", std::nullopt,
                                                   std::string(url)}));
  }
  transfer->reset(url);
  CURL* easy = transfer->easy;

  if (curl_multi_add_handle(transfer->multi, easy) != CURLM_OK) {
    return fail_with(TarnwickError::http(HttpError{"cannot start the request", std::nullopt,
                                                   transfer->url}));
  }
  transfer->attached = true;

  auto& t = *transfer;
  StallWatch head_wait(options_.head_timeout);
  const auto wait = t.pump(head_wait, stop, [&] { return t.head_done; });
  std::optional<TarnwickError> failure;
  if (wait == detail::Transfer::Wait::timed_out) {
    failure = t.timed_out("no response head within " + std::to_string(options_.head_timeout.count()) + " ms");
  } else if (wait == detail::Transfer::Wait::stopped) {
    failure = t.abandoned();
  } else if (!t.head_done) {
    if (t.result != CURLE_OK) {
      failure = t.error_of(t.result);
    } else {
      curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &t.head.status);
      t.head.content_length = t.parser.content_length();
      t.head_done = true;
    }
  }
  if (failure) {
    release(std::move(transfer));
    return fail_with(std::move(*failure));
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
  const std::uint64_t limit = client_->options().document_limit;
  const auto too_large = [&] {
    return fail_with(TarnwickError::http(HttpError{
        "response body larger than the limit of " + std::to_string(limit) + " bytes", std::nullopt,
        transfer_->url}));
  };
  if (head().content_length.value_or(0) > limit) return too_large();
  std::string body;
  for (;;) {
    auto piece = next_piece(client_->options().idle_timeout);
    if (!piece) return fail_with(std::move(piece.error()));
    if (!*piece) return body;
    if ((*piece)->size() > limit - body.size()) return too_large();
    body.append(**piece);
  }
}

}  // namespace tarnwick::http
