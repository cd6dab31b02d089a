/*
 * Runs an httplib server on a loopback port inside the test process and plays back scripted
 * replies, including slow, truncated and silent ones. Catch-all GET, POST and PUT routes lead to
 * Impl, which finds a handler in its own tables and turns the Reply it returns into plain content
 * or a streamed body. Worker threads and the test thread share those tables, the latency and the
 * request log under one mutex. A second mutex with a condition variable lets shutdown interrupt
 * pauses. Construction configures the server before listen() binds it and starts the thread;
 * destruction ends the pauses first, then stops and joins.
 */
#include "support/test_server.hpp"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <utility>

#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwick::testing {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Reply Reply::ok(std::string body, std::string content_type) {
  Reply reply;
  reply.body = std::move(body);
  reply.content_type = std::move(content_type);
  return reply;
}

Reply Reply::json(std::string body, int status) {
  Reply reply = ok(std::move(body), "application/json");
  reply.status = status;
  return reply;
}

Reply Reply::html(int status, std::string body) {
  Reply reply = ok(std::move(body), "text/html");
  reply.status = status;
  return reply;
}

Reply Reply::error(int status) {
  const std::string code = std::to_string(status);
  return html(status, "<html><head><title>" + code + "</title></head><body><h1>" + code +
                          "</h1></body></html>");
}

// The body stays empty, which together with status 204 makes answer() set neither content nor a
// content type.
Reply Reply::no_content() {
  Reply reply;
  reply.status = 204;
  return reply;
}

Reply Reply::redirect(std::string location, int status) {
  Reply reply;
  reply.status = status;
  reply.headers.emplace_back("Location", std::move(location));
  return reply;
}

// Works on a copy, as the other modifiers do, so a base reply can be reused and modifiers stack in
// any order.
Reply Reply::chunked() const {
  Reply reply = *this;
  reply.chunk_encoded = true;
  return reply;
}

// Size 0 with a delay still counts as a fault: the whole body goes out in one write after the
// pause.
Reply Reply::in_pieces(std::size_t size, std::chrono::milliseconds delay_before_each) const {
  Reply reply = *this;
  reply.piece_size = size;
  reply.piece_delay = delay_before_each;
  return reply;
}

Reply Reply::delayed(std::chrono::milliseconds before_head) const {
  Reply reply = *this;
  reply.delay = before_head;
  return reply;
}

// With 0 the client gets the head and no body byte. A limit at or beyond the body's length changes
// nothing, because the body ends before the limit is tested.
Reply Reply::cut_after(std::size_t bytes) const {
  Reply reply = *this;
  reply.cut_at = bytes;
  return reply;
}

Reply Reply::silent_after(std::size_t bytes) const {
  Reply reply = *this;
  reply.silence_at = bytes;
  return reply;
}

// Shares silence_at with silent_after() and replaces only the default silence of one hour.
Reply Reply::stalled_after(std::size_t bytes, std::chrono::milliseconds duration) const {
  Reply reply = silent_after(bytes);
  reply.silence = duration;
  return reply;
}

// Appends instead of replacing, so a name given twice is sent twice.
Reply Reply::with_header(std::string name, std::string value) const {
  Reply reply = *this;
  reply.headers.emplace_back(std::move(name), std::move(value));
  return reply;
}

namespace {

using Handler = std::function<Reply(const Request&)>;

// The plain components of a relative path; nullopt when one of them is "..".
std::optional<fs::path> safe_relative(std::string_view text) {
  // Built from single components without a slash, so appending one can never replace the path with
  // an absolute one. "a//./b" gives "a/b" and "a..b" passes, while "a/../b" is refused. Text
  // without a usable component, such as "" or "./", gives nullopt as well.
  fs::path relative;
  std::size_t start = 0;
  while (start <= text.size()) {
    // Without a further slash, find() returns npos and min() turns it into the end of the text.
    // The step past the end then finishes the loop.
    const std::size_t end = std::min(text.find('/', start), text.size());
    const std::string_view part = text.substr(start, end - start);
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") relative /= std::string(part);
    start = end + 1;
  }
  if (relative.empty()) return std::nullopt;
  return relative;
}

std::string content_type_of(const fs::path& file) {
  return file.extension() == ".json" ? "application/json" : "application/octet-stream";
}

Reply file_reply(const fs::path& folder, std::string_view relative_text) {
  const auto relative = safe_relative(relative_text);
  if (!relative) return Reply::error(404);
  const fs::path file = folder / *relative;
  std::error_code ec;
  // The error_code overload reports a failed lookup as false instead of throwing, so missing files
  // and folders alike become a 404.
  if (!fs::is_regular_file(file, ec)) return Reply::error(404);
  std::ifstream in(file, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return Reply::ok(content.str(), content_type_of(file));
}

// Copies httplib's containers into plain multimaps. Repeated names are kept, but header lookups
// become case-sensitive, unlike in httplib's own header map.
template <class Map>
std::multimap<std::string, std::string> to_multimap(const Map& map) {
  return {map.begin(), map.end()};
}

// Lets the listening socket take a burst of connections: the library listens with a backlog
// of 5, and connections beyond it wait a second for their SYN to be sent again.
template <class Base>
class LoopbackServer : public Base {
 public:
  using Base::Base;
  // Calls listen() again on the socket that httplib has already bound, which raises its backlog.
  // It therefore has to run after a successful bind.
  void widen_backlog() { ::listen(this->svr_sock_, SOMAXCONN); }
};

// Returns the server as its base type, plus a closure for the one call that needs the derived
// type. The raw pointer stays valid after the move, because moving a unique_ptr leaves the object
// where it is; the closure must not outlive the server.
template <class Base, class... Args>
std::pair<std::unique_ptr<httplib::Server>, std::function<void()>> make_server(Args&&... args) {
  auto server = std::make_unique<LoopbackServer<Base>>(std::forward<Args>(args)...);
  auto* raw = server.get();
  return {std::move(server), [raw] { raw->widen_backlog(); }};
}

// Whether a server listens on the loopback port.
bool accepts_connections(int port) {
  // A connect to a loopback listener completes in the kernel without the other server accepting
  // it. A port that is merely held by closing connections refuses, which is how listen() tells the
  // two cases apart.
  const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool accepted = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(probe);
  return accepted;
}

}  // namespace

struct TestServer::Impl {
  using Made = std::pair<std::unique_ptr<httplib::Server>, std::function<void()>>;
  explicit Impl(const Tls* tls)
      : Impl(tls ? make_server<httplib::SSLServer>(tls->certificate.c_str(), tls->key.c_str())
                 : make_server<httplib::Server>()) {}
  explicit Impl(Made made)
      : owned(std::move(made.first)), widen_backlog(std::move(made.second)), server(*owned) {}

  // Declared before `server`, which is bound to *owned: members are initialized in declaration
  // order.
  std::unique_ptr<httplib::Server> owned;
  std::function<void()> widen_backlog;
  httplib::Server& server;
  bool over_tls = false;
  int port = 0;
  std::thread listener;

  // Guards the two route tables, the latency and the log. It is never held while a handler runs or
  // a reply pauses, so handlers may call back into the server.
  mutable std::mutex mutex;
  std::map<std::string, Handler, std::less<>> exact;
  std::map<std::string, Handler, std::less<>> prefixes;
  std::chrono::milliseconds latency{0};
  std::vector<RequestRecord> log;

  // Guards `stopping` alone. Waiting releases it, so many requests can pause at the same time.
  std::mutex stop_mutex;
  std::condition_variable stop_signal;
  bool stopping = false;

  // Sleeps unless the server stops first; false when it stops.
  bool pause(std::chrono::milliseconds duration) {
    std::unique_lock lock(stop_mutex);
    // The predicate ignores spurious wakeups and returns at once when the server is already
    // stopping. A zero duration skips the wait but still reports the stop.
    if (duration.count() > 0) stop_signal.wait_for(lock, duration, [&] { return stopping; });
    return !stopping;
  }

  // An exact route beats any prefix. Among prefixes the longest wins: "/a/b/c" takes "/a/b/" over
  // "/a/". The handler is returned as a copy, so replacing or removing its route does not disturb
  // a request already under way; an empty one means no route.
  Handler find(const std::string& path) const {
    std::lock_guard lock(mutex);
    if (auto found = exact.find(path); found != exact.end()) return found->second;
    const Handler* best = nullptr;
    std::size_t best_length = 0;
    for (const auto& [prefix, handler] : prefixes) {
      if (path.starts_with(prefix) && prefix.size() >= best_length) {
        best = &handler;
        best_length = prefix.size();
      }
    }
    return best ? *best : Handler{};
  }

  void record(const httplib::Request& req) {
    std::lock_guard lock(mutex);
    log.push_back(RequestRecord{req.method, req.path, to_multimap(req.params),
                                to_multimap(req.headers), std::chrono::steady_clock::now(),
                                req.remote_port});
  }

  void answer(const httplib::Request& req, httplib::Response& res) {
    const Handler handler = find(req.path);
    Request request{req.method, req.path, to_multimap(req.params), to_multimap(req.headers),
                    req.body};
    for (const auto& [name, file] : req.files) request.form.push_back({file.name, file.filename, file.content});
    // Shared ownership, because httplib calls the content providers below after this function has
    // returned, and they still read the body.
    auto reply = std::make_shared<const Reply>(handler ? handler(request) : Reply::error(404));
    if (!pause(reply->delay)) return;
    res.status = reply->status;
    for (const auto& [name, value] : reply->headers) res.set_header(name, value);
    // Any fault in the body's delivery needs a content provider. A delay before the head does not,
    // as it is already over here.
    const bool plain = !reply->chunk_encoded && reply->piece_size == 0 &&
                       reply->piece_delay.count() == 0 && !reply->cut_at && !reply->silence_at;
    if (plain) {
      if (!reply->body.empty() || reply->status != 204) {
        res.set_content(reply->body, reply->content_type);
      }
      return;
    }
    // Writes the next piece at `offset`; false closes the connection.
    auto write_piece = [this, reply](std::size_t offset, std::size_t left,
                                     httplib::DataSink& sink) {
      // Offsets count body bytes. The limits are tested before the pause and the write, so a limit
      // of 0 sends no body at all.
      if (reply->cut_at && offset >= *reply->cut_at) return false;
      if (reply->silence_at && offset >= *reply->silence_at) {
        pause(reply->silence);
        return false;
      }
      if (!pause(reply->piece_delay)) return false;
      std::size_t size = reply->piece_size ? std::min(reply->piece_size, left) : left;
      // Shortens the piece to land exactly on the limit, which the next call then sees. With 10
      // bytes, pieces of 4 and a cut at 6, the writes are 4 and 2 bytes, and the call at offset 6
      // closes the connection.
      if (reply->cut_at) size = std::min(size, *reply->cut_at - offset);
      if (reply->silence_at) size = std::min(size, *reply->silence_at - offset);
      return sink.write(reply->body.data() + offset, size);
    };
    if (reply->chunk_encoded) {
      res.set_chunked_content_provider(
          reply->content_type, [reply, write_piece](std::size_t offset, httplib::DataSink& sink) {
            // A chunked body has no announced length, so done() must send the closing chunk. A cut
            // returns false before this point, and the client misses that chunk.
            if (offset >= reply->body.size()) {
              sink.done();
              return true;
            }
            return write_piece(offset, reply->body.size() - offset, sink);
          });
    } else {
      // The full body size is announced even if a cut or silence follows, so the client can tell
      // that bytes are missing.
      res.set_content_provider(reply->body.size(), reply->content_type,
                               [write_piece](std::size_t offset, std::size_t length,
                                             httplib::DataSink& sink) {
                                 return write_piece(offset, length, sink);
                               });
    }
  }
};

TestServer::Tls TestServer::loopback_tls() {
  const fs::path folder = fs::path(TARNWICK_SAMPLES_DIR) / "tls";
  return {folder / "loopback-cert.pem", folder / "loopback-key.pem"};
}

// The delegated constructor has completed by the time this body runs, so a throw here still runs
// the destructor.
TestServer::TestServer(int port) : TestServer(Unbound{}) {
  if (auto failure = listen(port)) throw std::runtime_error(*failure);
}

TestServer::TestServer(const Tls& tls) : TestServer(Unbound{}, &tls) {
  // httplib reports an unusable certificate or key only through is_valid(), so this comes before
  // any attempt to bind.
  if (!impl_->server.is_valid()) throw std::runtime_error("cannot load " + tls.certificate.string());
  impl_->over_tls = true;
  if (auto failure = listen(0)) throw std::runtime_error(*failure);
}

std::expected<std::unique_ptr<TestServer>, std::string> TestServer::on_port(int port) {
  // Uses new directly because make_unique cannot reach the private constructor.
  std::unique_ptr<TestServer> server(new TestServer(Unbound{}));
  if (auto failure = server->listen(port)) return std::unexpected(*failure);
  return server;
}

TestServer::TestServer(Unbound, const Tls* tls) : impl_(std::make_unique<Impl>(tls)) {
  auto& server = impl_->server;
  // Address reuse only: a port in use by another listening socket refuses the bind, where the
  // library's default (port reuse) would let two servers share it and split its connections.
  server.set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  // An httplib worker stays with its connection until that closes, so stalled replies and idle
  // kept-alive clients each occupy one. The large pool leaves threads for other requests, and the
  // one-second idle timeout returns workers soon. httplib takes ownership of the pool.
  server.new_task_queue = [] { return new httplib::ThreadPool(64); };
  server.set_keep_alive_max_count(100000);
  server.set_keep_alive_timeout(1);
  // Small pieces leave at once instead of being gathered by the kernel, so the piece delays show
  // at the client.
  server.set_tcp_nodelay(true);
  server.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    // Logged before the latency, so a test can already see a request that is still waiting for its
    // reply.
    impl_->record(req);
    std::chrono::milliseconds latency;
    {
      // Copied under the lock and slept on outside it; otherwise one waiting request would block
      // the others and the test's own calls.
      std::lock_guard lock(impl_->mutex);
      latency = impl_->latency;
    }
    impl_->pause(latency);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  const auto answer = [this](const httplib::Request& req, httplib::Response& res) {
    impl_->answer(req, res);
  };
  // The patterns match any path, so routes can change while the server runs without touching
  // httplib's own routing table.
  server.Get(".*", answer);
  server.Post(".*", answer);
  server.Put(".*", answer);
}

std::optional<std::string> TestServer::listen(int port) {
  auto& server = impl_->server;
  // A port held only by the closing connections of an ended server (one without address reuse)
  // frees itself within a minute; a port with a listener stays taken.
  const auto deadline = std::chrono::steady_clock::now() + 70s;
  int failure = 0;
  for (;;) {
    errno = 0;
    impl_->port = port == 0 ? server.bind_to_any_port("127.0.0.1")
                            : (server.bind_to_port("127.0.0.1", port) ? port : -1);
    // Saved at once, since the probe and the sleep below may overwrite errno.
    failure = errno;
    // Retries only when a fixed port is in use and nobody answers on it. Success, another error, a
    // live listener or the deadline ends the loop.
    if (impl_->port > 0 || failure != EADDRINUSE || port == 0 || accepts_connections(port) ||
        std::chrono::steady_clock::now() > deadline)
      break;
    std::this_thread::sleep_for(500ms);
  }
  if (impl_->port <= 0) {
    const std::string address = "127.0.0.1:" + std::to_string(port);
    if (failure == EADDRINUSE) return address + " is already in use by another server";
    return "cannot listen on " + address + (failure ? std::string(": ") + std::strerror(failure) : std::string());
  }
  impl_->widen_backlog();
  // The loop after this waits for the thread to enter its accept loop. httplib's stop() acts on a
  // running server, so a destructor coming earlier could otherwise wait forever in join().
  impl_->listener = std::thread([&server] { server.listen_after_bind(); });
  while (!server.is_running()) std::this_thread::sleep_for(1ms);
  return std::nullopt;
}

TestServer::~TestServer() {
  {
    // Set before stop() and join(), because the listener thread waits for its workers, and one in
    // a silent reply could sleep for an hour. Taking the lock keeps a worker from missing the
    // signal between its check and its wait.
    std::lock_guard lock(impl_->stop_mutex);
    impl_->stopping = true;
  }
  impl_->stop_signal.notify_all();
  impl_->server.stop();
  if (impl_->listener.joinable()) impl_->listener.join();
}

int TestServer::port() const { return impl_->port; }

std::string TestServer::base_url() const {
  return (impl_->over_tls ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(impl_->port);
}

std::string TestServer::url(std::string_view path) const {
  return base_url() + std::string(path);
}

// The handlers keep their replies shared: a handler is copied for every request it answers.
void TestServer::serve(std::string path, Reply reply) {
  handle(std::move(path), [reply = std::make_shared<const Reply>(std::move(reply))](const Request&) { return *reply; });
}

void TestServer::serve_sequence(std::string path, std::vector<Reply> replies) {
  if (replies.empty()) throw std::invalid_argument("serve_sequence needs a reply");
  // The counter is shared because each request runs its own copy of the handler; a counter stored
  // by value would begin at 0 every time. It is atomic since those copies can run in parallel.
  auto next = std::make_shared<std::atomic<std::size_t>>(0);
  handle(std::move(path), [replies = std::make_shared<const std::vector<Reply>>(std::move(replies)), next](const Request&) {
    const std::size_t index = next->fetch_add(1);
    // Three replies answer five requests with indexes 0, 1, 2, 2, 2. The check for an empty list
    // above keeps size() - 1 from wrapping around.
    return (*replies)[std::min(index, replies->size() - 1)];
  });
}

void TestServer::serve_files(const std::map<std::string, std::string>& files) {
  for (const auto& [path, body] : files) serve(path, Reply::ok(body));
}

void TestServer::serve_directory(std::string prefix, fs::path folder) {
  while (prefix.ends_with('/')) prefix.pop_back();
  // Counts the slash added to the prefix: for "/files/" the prefix becomes "/files", skip is 7,
  // and "/files/a/b.txt" leaves "a/b.txt".
  const std::size_t skip = prefix.size() + 1;
  handle_prefix(prefix + "/", [folder = std::move(folder), skip](const Request& request) {
    return file_reply(folder, std::string_view(request.path).substr(skip));
  });
}

void TestServer::handle(std::string path, std::function<Reply(const Request&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->exact[std::move(path)] = std::move(handler);
}

void TestServer::handle_prefix(std::string prefix, std::function<Reply(const Request&)> handler) {
  std::lock_guard lock(impl_->mutex);
  impl_->prefixes[std::move(prefix)] = std::move(handler);
}

// Takes the key as stored, and serve_directory() stores its prefix with one trailing slash:
// "/files/" removes such a route, "/files" does not.
void TestServer::remove(const std::string& path) {
  std::lock_guard lock(impl_->mutex);
  impl_->exact.erase(path);
  impl_->prefixes.erase(path);
}

// Applies to requests that arrive from now on; those already waiting keep the value they read.
void TestServer::set_latency(std::chrono::milliseconds latency) {
  std::lock_guard lock(impl_->mutex);
  impl_->latency = latency;
}

std::vector<RequestRecord> TestServer::requests() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->log;
}

std::vector<RequestRecord> TestServer::requests_to(std::string_view path) const {
  std::vector<RequestRecord> matching;
  // Walks a private copy of the log, so moving records out of it leaves the log intact. The query
  // is not part of `path`, so requests differing only in parameters all match.
  for (auto& record : requests()) {
    if (record.path == path) matching.push_back(std::move(record));
  }
  return matching;
}

std::size_t TestServer::count(std::string_view path) const { return requests_to(path).size(); }

void TestServer::clear_requests() {
  std::lock_guard lock(impl_->mutex);
  impl_->log.clear();
}

}  // namespace tarnwick::testing
