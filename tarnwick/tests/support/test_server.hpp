#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::testing {

// One answer of the test server, with the faults it can play. Modifiers return a changed copy:
//   Reply::ok("abc").chunked().in_pieces(1, 50ms)
struct Reply {
  int status = 200;
  std::string body;
  std::string content_type = "application/octet-stream";
  std::vector<std::pair<std::string, std::string>> headers;
  bool chunk_encoded = false;                // Transfer-Encoding: chunked, no Content-Length
  std::size_t piece_size = 0;                // bytes per write; 0: the whole body at once
  std::chrono::milliseconds piece_delay{0};  // pause before every piece
  std::chrono::milliseconds delay{0};        // pause before the head
  std::optional<std::size_t> cut_at;         // connection closed after this many body bytes
  std::optional<std::size_t> silence_at;     // nothing more after this many body bytes
  std::chrono::milliseconds silence{std::chrono::hours(1)};  // then closed, unless the server stops first

  static Reply ok(std::string body, std::string content_type = "application/octet-stream");
  static Reply json(std::string body, int status = 200);
  static Reply html(int status, std::string body);
  // The status with a small HTML page.
  static Reply error(int status);
  static Reply no_content();
  static Reply redirect(std::string location, int status = 302);

  Reply chunked() const;
  Reply in_pieces(std::size_t size, std::chrono::milliseconds delay_before_each) const;
  Reply delayed(std::chrono::milliseconds before_head) const;
  Reply cut_after(std::size_t bytes) const;
  // The head and `bytes` of the body, then nothing until the server stops.
  Reply silent_after(std::size_t bytes) const;
  Reply silent_after_head() const { return silent_after(0); }
  // The head and `bytes` of the body, then nothing for `duration`, then the connection closes.
  Reply stalled_after(std::size_t bytes, std::chrono::milliseconds duration) const;
  Reply with_header(std::string name, std::string value) const;
};

// What a handler sees of a request.
struct Request {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;   // query parameters
  std::multimap<std::string, std::string> headers;  // names as sent
  std::string body;
  // The parts of a multipart/form-data body, by field name: field name, file name, content.
  struct FormPart {
    std::string name, filename, content;
  };
  std::vector<FormPart> form = {};
};

// One logged request, in arrival order.
struct RequestRecord {
  std::string method;
  std::string path;
  std::multimap<std::string, std::string> params;
  std::multimap<std::string, std::string> headers;
  std::chrono::steady_clock::time_point started;
  int remote_port = 0;  // the client's side of the connection: equal for a reused connection
};

// An HTTP server inside the test process on 127.0.0.1, on a port the system picks. Routes can
// be set and replaced at any time; a path without a route answers 404. Routes match the path
// exactly, except `serve_directory` and `handle_prefix`, which take every path below their
// prefix (the longest prefix wins).
class TestServer {
 public:
  // The certificate and key of an https server.
  struct Tls {
    std::filesystem::path certificate;
    std::filesystem::path key;
  };
  // A self-signed certificate for 127.0.0.1; a client trusts it with `certificate` as its CA file.
  static Tls loopback_tls();

  // `port` 0 lets the system pick one. A port that another server holds throws.
  explicit TestServer(int port = 0);
  // The same server over https.
  explicit TestServer(const Tls& tls);
  // The server on `port`, or why it cannot serve there (such as another server holding it).
  static std::expected<std::unique_ptr<TestServer>, std::string> on_port(int port);
  ~TestServer();
  TestServer(const TestServer&) = delete;
  TestServer& operator=(const TestServer&) = delete;

  int port() const;
  // "http://127.0.0.1:<port>" ("https://" for a server over https)
  std::string base_url() const;
  // base_url() followed by `path` ("/a/b").
  std::string url(std::string_view path) const;

  // Every request for `path` gets `reply`.
  void serve(std::string path, Reply reply);
  // The n-th request for `path` gets the n-th reply; the last one repeats. Fail twice, then
  // succeed: {Reply::error(500), Reply::error(500), Reply::ok("data")}.
  void serve_sequence(std::string path, std::vector<Reply> replies);
  // Every path of the map answers 200 with its bytes.
  void serve_files(const std::map<std::string, std::string>& files);
  // `prefix` + "/" + a relative path answers with that file under `folder` (read when asked),
  // 404 when there is none; ".." never leaves the folder.
  void serve_directory(std::string prefix, std::filesystem::path folder);
  // Replies computed per request.
  void handle(std::string path, std::function<Reply(const Request&)> handler);
  void handle_prefix(std::string prefix, std::function<Reply(const Request&)> handler);
  void remove(const std::string& path);
  // A pause before every reply, on top of each reply's own delay.
  void set_latency(std::chrono::milliseconds latency);

  std::vector<RequestRecord> requests() const;
  std::vector<RequestRecord> requests_to(std::string_view path) const;
  std::size_t count(std::string_view path) const;
  void clear_requests();

 private:
  struct Unbound {};
  explicit TestServer(Unbound, const Tls* tls = nullptr);
  // Binds and starts listening; the failure's text when it cannot.
  std::optional<std::string> listen(int port);

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarnwick::testing
