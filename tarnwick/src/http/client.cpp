#include "http/client.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <mutex>
#include <vector>

#include "http/body_decoder.hpp"
#include "http/curl_setup.hpp"
#include "http/head_parser.hpp"
#include "http/redirect.hpp"
#include "http/stall_watch.hpp"

namespace tarnwick::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kMaxIdleTransfers = 32;
constexpr long kBufferSize = 64 * 1024;
// Offered for a compressed request: the codings `BodyDecoder` reads.
constexpr const char* kAcceptEncoding = "Accept-Encoding: gzip, deflate, br, zstd";

using Failure = HttpError::Failure;

// A whole body collected in blocks no larger than the room left under its limit, so that the
// memory it holds on its way to the limit never passes the limit (a string that doubles would
// take up to twice as much); joined once at the end.
class BodyBlocks {
 public:
  static constexpr std::size_t kSmallest = std::size_t{64} << 10;
  static constexpr std::size_t kLargest = std::size_t{8} << 20;

  // `declared`: the body's length when known, taken in one block.
  BodyBlocks(std::optional<std::uint64_t> declared, std::uint64_t limit) : limit_(limit) {
    if (declared) blocks_.emplace_back().reserve(*declared);
  }

  std::size_t size() const { return size_; }

  // The memory the blocks hold.
  std::size_t capacity() const {
    std::size_t total = 0;
    for (const std::string& block : blocks_) total += block.capacity();
    return total;
  }

  // Takes `bytes`, which fit under the limit.
  void append(std::string_view bytes) {
    while (!bytes.empty()) {
      if (blocks_.empty() || blocks_.back().size() == blocks_.back().capacity()) {
        const std::uint64_t room = limit_ - size_;
        blocks_.emplace_back().reserve(static_cast<std::size_t>(std::min<std::uint64_t>(std::clamp(size_, kSmallest, kLargest), room)));
      }
      std::string& block = blocks_.back();
      const std::size_t taken = std::min(bytes.size(), block.capacity() - block.size());
      block.append(bytes.substr(0, taken));
      bytes.remove_prefix(taken);
      size_ += taken;
    }
  }

  std::string take() {
    if (blocks_.size() == 1) return std::move(blocks_.front());
    std::string whole;
    whole.reserve(size_);
    for (std::string& block : blocks_) {
      whole.append(block);
      std::string().swap(block);
    }
    return whole;
  }

 private:
  std::uint64_t limit_;
  std::vector<std::string> blocks_;
  std::size_t size_ = 0;
};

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
  std::size_t peak_whole_body = 0;  // the most memory `read_all` has held for the body
  bool finished = false;
  CURLcode result = CURLE_OK;
  // A failure found here rather than by curl (a malformed head, a body that does not decode),
  // which ends the transfer.
  std::optional<TarnwickError> fault;
  // A compressed body is decoded here, as it is taken, so that what it decodes to never waits in
  // memory: `encoded` holds the received bytes not yet decoded (one of curl's chunks at most;
  // curl is paused while some are left), `encoding` the coding of the final head.
  std::optional<std::string> encoding;
  std::unique_ptr<BodyDecoder> decoder;
  std::string encoded;
  std::size_t encoded_at = 0;
  // The sockets of the connections that this transfer's multi handle keeps, true for those that
  // frame every message themselves (HTTP/2).
  std::map<curl_socket_t, bool> sockets;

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
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Transfer::on_open_socket);
    curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::on_close_socket);
    curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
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
    head_done = false;
    redirecting = false;
    dropped = 0;
    head = {};
    parser.clear();
    free_body();
    paused = false;
    peak_pending = 0;
    peak_whole_body = 0;
    finished = false;
    result = CURLE_OK;
    fault.reset();
    encoding.reset();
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
    bool has_encodings = false;
    for (const auto& [name, value] : request.headers) {
      has_type = has_type || same_field_name(name, "content-type");
      has_encodings = has_encodings || same_field_name(name, "accept-encoding");
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      lines = curl_slist_append(lines, line.c_str());
    }
    // libcurl would name a form type for a body of its own accord: the request's type, or none.
    if (request.body && !has_type) lines = curl_slist_append(lines, "Content-Type:");
    if (request.compressed && !has_encodings) lines = curl_slist_append(lines, kAcceptEncoding);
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
    std::string().swap(encoded);
    encoded_at = 0;
    decoder.reset();
  }

  // The heap memory of the body buffers (a short string's room inside the object is none).
  std::size_t body_capacity() const {
    const auto heap = [](const std::string& text) {
      return text.capacity() > std::string().capacity() ? text.capacity() : 0;
    };
    return heap(pending) + heap(piece) + heap(encoded);
  }

  // Moves the received bytes into `piece`, decodes the next ones and lets curl go on where it was
  // paused for room.
  std::string_view hand_out() {
    piece.swap(pending);
    pending.clear();
    if (decoder) decode_some();
    if (paused && encoded.empty() && !fault) {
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

  // Decodes what `encoded` holds into `pending` until the window is full or nothing is left.
  void decode_some() {
    while (!fault && pending.size() < kBodyWindow && !decoder->ended()) {
      std::string_view input(encoded);
      input.remove_prefix(encoded_at);
      const std::size_t had = pending.size();
      if (pending.capacity() < kBodyWindow) pending.reserve(kBodyWindow);
      if (auto decoded = decoder->decode(input, pending, kBodyWindow - pending.size()); !decoded) {
        fault = failed(Failure::Other, std::move(decoded.error()));
      }
      const bool used = encoded.size() - encoded_at != input.size();
      encoded_at = encoded.size() - input.size();
      if (!used && pending.size() == had) break;
    }
    peak_pending = std::max(peak_pending, pending.size());
    // Bytes after the end of the stream are not part of the body.
    if (encoded_at == encoded.size() || decoder->ended()) {
      encoded.clear();
      encoded_at = 0;
    }
  }

  // The body's end: an error when its compressed stream has not ended.
  std::optional<TarnwickError> cut_stream() const {
    if (!decoder || decoder->ended()) return std::nullopt;
    return failed(Failure::Other, "the response body ends inside its " + std::string(decoder->name()) + " stream");
  }

  static curl_socket_t on_open_socket(void* user, curlsocktype, curl_sockaddr* address) {
    auto& self = *static_cast<Transfer*>(user);
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket != CURL_SOCKET_BAD) self.sockets[socket] = false;
    return socket;
  }

  static int on_close_socket(void* user, curl_socket_t socket) {
    static_cast<Transfer*>(user)->sockets.erase(socket);
    return ::close(socket);
  }

  // Notes the framing of the connection that the request just finished left for reuse.
  void note_connection() {
    curl_socket_t socket = CURL_SOCKET_BAD;
    long version = 0;
    curl_easy_getinfo(easy, CURLINFO_ACTIVESOCKET, &socket);
    curl_easy_getinfo(easy, CURLINFO_HTTP_VERSION, &version);
    if (const auto it = sockets.find(socket); it != sockets.end()) it->second = version >= CURL_HTTP_VERSION_2_0;
  }

  // Whether a kept HTTP/1 connection has received bytes after its last answer ended: they
  // would be taken for the answer to the next request on it.
  bool has_stray_bytes() const {
    for (const auto& [socket, framed] : sockets) {
      if (framed) continue;
      pollfd ready{socket, POLLIN, 0};
      char byte = 0;
      if (::poll(&ready, 1, 0) == 1 && (ready.revents & POLLIN) != 0 &&
          ::recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0)
        return true;
    }
    return false;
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
    if (self.parser.fault()) {
      self.fault = self.failed(Failure::Other, *self.parser.fault());
      return 0;
    }
    self.head_done = true;
    self.redirecting = is_redirect(status) && !self.parser.location().empty();
    self.head.status = status;
    self.head.reason = self.parser.reason();
    self.head.url = self.url;
    auto encoding = header_value(self.parser.headers(), "content-encoding");
    const bool decoded = self.request.compressed && encoding && !self.redirecting;
    if (decoded) self.encoding = std::move(encoding);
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
    if (self.fault) return 0;
    if (self.encoding) return self.take_encoded(data, length);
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

  // Takes a chunk of a compressed body, and decodes what the window has room for; the chunk
  // waits in curl while the last one has not been decoded whole.
  size_t take_encoded(const char* data, std::size_t length) {
    if (!decoder) {
      auto made = BodyDecoder::for_encoding(*encoding);
      if (!made) {
        fault = failed(Failure::Other, std::move(made.error()));
        return 0;
      }
      // "identity": the body as it comes.
      if (!*made) {
        encoding.reset();
        return on_body(const_cast<char*>(data), 1, length, this);
      }
      decoder = std::move(*made);
    }
    if (!encoded.empty()) {
      paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    encoded.assign(data, length);
    encoded_at = 0;
    decode_some();
    return fault ? 0 : length;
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
          note_connection();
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
    while (!shared_->idle.empty()) {
      auto transfer = std::move(shared_->idle.back());
      shared_->idle.pop_back();
      // Its connections are dropped with it.
      if (!transfer->has_stray_bytes()) return transfer;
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

    const auto wait = t.pump(head_wait, stop, [&] { return t.head_done || t.fault; }, progress_counts);
    if (t.fault) return failing(std::move(*t.fault));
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
    if (t.fault) return fail_with(*t.fault);
    if (t.result != CURLE_OK) return fail_with(t.error_of(t.result));
    if (auto cut = t.cut_stream()) return fail_with(std::move(*cut));
    return std::optional<std::string_view>();
  };
  if (stop_.stop_requested()) return fail_with(t.abandoned());
  if (!t.pending.empty() || t.finished || t.fault) return take();
  StallWatch watch(wait);
  switch (t.pump(watch, stop_, [&] { return !t.pending.empty() || t.fault; })) {
    case detail::Transfer::Wait::ready: return take();
    case detail::Transfer::Wait::timed_out: return fail_with(t.timed_out(watch.text()));
    case detail::Transfer::Wait::stopped: return fail_with(t.abandoned());
  }
  return fail_with(t.abandoned());
}

BodyMemory Response::body_memory() const {
  return BodyMemory{transfer_->peak_pending, transfer_->body_capacity(), transfer_->peak_whole_body};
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
  BodyBlocks body(declared, limits.max_bytes);
  for (;;) {
    auto wait = limits.idle;
    if (limits.deadline) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(*limits.deadline - Clock::now());
      if (left <= std::chrono::milliseconds::zero()) return fail_with(t.timed_out("the body did not end in time"));
      wait = std::min(wait, left);
    }
    auto piece = next_piece(wait);
    if (!piece) return fail_with(std::move(piece.error()));
    if (!*piece) return body.take();
    if ((*piece)->size() > limits.max_bytes - body.size()) return too_large();
    body.append(**piece);
    t.peak_whole_body = std::max(t.peak_whole_body, body.capacity());
  }
}

}  // namespace tarnwick::http
