// The client's requests with a method, headers and a body: the redirect rules, the scope check,
// compressed answers and the cookies of redirects.

#include <gtest/gtest.h>
#include <strings.h>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "http/client.hpp"
#include "support/download_fixture.hpp"
#include "support/gzip.hpp"
#include "support/test_server.hpp"

namespace tarnwick::http {
namespace {

using testing::loopback_client;
using testing::Reply;
using testing::TestServer;

std::string header(const std::multimap<std::string, std::string>& headers,
                   const std::string& name) {
  for (const auto& [key, value] : headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return "<none>";
}

// The requests that reached one path, whole.
class Arrivals {
 public:
  // The handler keeps a pointer to this object and its own copy of the reply. The object must
  // therefore stay at its address and outlive the last request to the path.
  Arrivals(TestServer& server, const std::string& path, Reply reply) {
    server.handle(path, [this, reply](const testing::Request& request) {
      std::lock_guard lock(mutex_);
      seen_.push_back(request);
      return reply;
    });
  }
  // Hands over what has arrived and leaves the list empty, so each case in a loop sees only its
  // own requests. The lock is the one the handler takes, as requests can be recorded while another
  // thread reads.
  std::vector<testing::Request> take() {
    std::lock_guard lock(mutex_);
    return std::exchange(seen_, {});
  }

 private:
  std::mutex mutex_;
  std::vector<testing::Request> seen_;
};

// Each case sends one request to a path named after the status, follows its redirect to /to and
// inspects the single request that arrived there.
TEST(HttpRequestTest, RedirectsKeepOrChangeTheMethodByTheirStatus) {
  TestServer server;
  Arrivals target(server, "/to", Reply::ok("done"));
  for (const int status : {301, 302, 303, 307, 308}) {
    server.serve("/" + std::to_string(status), Reply::redirect("/to", status));
  }
  // A 303 turns POST and PUT into GET, but HEAD stays HEAD. A 301 or 302 changes only POST: POST
  // after 302 arrives as GET with no body, while PUT after 302 arrives as PUT with "data". 307 and
  // 308 change nothing. For HEAD, body_kept is false simply because no body was sent.
  const struct {
    std::string method;
    int status;
    std::string method_after;
    bool body_kept;
  } cases[] = {
      {"POST", 301, "GET", false},  {"POST", 302, "GET", false},  {"POST", 303, "GET", false},
      {"POST", 307, "POST", true},  {"POST", 308, "POST", true},  {"PUT", 301, "PUT", true},
      {"PUT", 302, "PUT", true},    {"PUT", 303, "GET", false},   {"PUT", 308, "PUT", true},
      {"HEAD", 301, "HEAD", false}, {"HEAD", 303, "HEAD", false}, {"HEAD", 307, "HEAD", false},
  };
  auto client = loopback_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.method + " after " + std::to_string(c.status));
    Request request{.method = c.method, .url = server.url("/" + std::to_string(c.status))};
    const bool with_body = c.method != "HEAD";
    if (with_body) {
      // The caller sets these fields itself, with 4 as the length of "data". When the body is
      // dropped they must go too, or the GET would announce four bytes that never follow.
      request.headers = {{"Content-Type", "text/plain"}, {"Content-Length", "4"}};
      request.body = "data";
    }
    auto response = client->send(request);
    ASSERT_TRUE(response) << response.error().debug();
    EXPECT_EQ(response->head().status, 200);
    EXPECT_EQ(response->head().url, server.url("/to"));
    // An answer to HEAD carries no body, so the text served at /to must not show up.
    EXPECT_EQ(response->read_all(), c.method == "HEAD" ? "" : "done");
    const auto arrived = target.take();
    ASSERT_EQ(arrived.size(), 1u);
    EXPECT_EQ(arrived[0].method, c.method_after);
    EXPECT_EQ(arrived[0].body, c.body_kept ? "data" : "");
    if (with_body) {
      EXPECT_EQ(header(arrived[0].headers, "Content-Type"), c.body_kept ? "text/plain" : "<none>");
      EXPECT_EQ(header(arrived[0].headers, "Content-Length"), c.body_kept ? "4" : "<none>");
    }
  }
}

// The credentials that a request carries in its headers go on to its own origin only.
TEST(HttpRequestTest, CredentialsGoOnlyToTheSameOrigin) {
  // Both servers run at the same time, so an address on the other one is a different origin, even
  // with the same path and status.
  TestServer server;
  TestServer other;
  server.serve("/same", Reply::redirect("/target", 307));
  server.serve("/away", Reply::redirect(other.url("/target"), 307));
  server.serve("/target", Reply::ok("here"));
  other.serve("/target", Reply::ok("there"));
  const HeaderList credentials = {{"Authorization", "Bearer t"}, {"Cookie", "s=1"}, {"Proxy-Authorization", "Basic p"}};
  const struct {
    std::string path;
    // A reference to the server where the redirect should end, so that the request is looked up in
    // that server's record.
    TestServer& reached;
    bool kept;
  } cases[] = {{"/same", server, true}, {"/away", other, false}};
  auto client = loopback_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    HeaderList headers = credentials;
    // An ordinary header as a control: it must arrive in both cases, which shows that crossing to
    // another origin removes the credentials and not the whole list.
    headers.emplace_back("X-Kept", "1");
    auto response = client->send({.url = server.url(c.path), .headers = headers});
    ASSERT_TRUE(response) << response.error().debug();
    ASSERT_TRUE(response->read_all());
    const auto arrived = c.reached.requests_to("/target");
    ASSERT_EQ(arrived.size(), 1u);
    for (const auto& [name, value] : credentials) {
      EXPECT_EQ(header(arrived[0].headers, name), c.kept ? value : "<none>") << name;
    }
    EXPECT_EQ(header(arrived[0].headers, "X-Kept"), "1");
  }
}

// The scope check's refusal and the refusal of a redirect off https end the request before
// the refused address is connected to.
TEST(HttpRequestTest, RefusedAddressesAreNeverConnectedTo) {
  TestServer server;
  TestServer refused;
  TestServer secure(TestServer::loopback_tls());
  refused.serve("/x", Reply::ok("refused"));
  server.serve("/leave", Reply::redirect(refused.url("/x"), 302));
  secure.serve("/down", Reply::redirect(refused.url("/x"), 301));
  // Returning a text refuses the address and that text becomes the error shown; returning nothing
  // lets it through. Only addresses under the refused server's base are turned away, so the first
  // step to /leave is allowed.
  const ScopeCheck keep_out = [&](const std::string& url) -> std::optional<std::string> {
    if (url.starts_with(refused.base_url())) return "not here: " + url;
    return std::nullopt;
  };
  // The first two cases are refused by the check, once for the address asked for and once for a
  // redirect's target. The third passes no check, so its refusal comes from the client's own rule
  // about leaving https.
  const struct {
    std::string name;
    std::string url;
    ScopeCheck check;
    std::string error;
  } cases[] = {
      {"the first address", refused.url("/x"), keep_out, "not here: " + refused.url("/x")},
      {"a redirect target", server.url("/leave"), keep_out, "not here: " + refused.url("/x")},
      {"a redirect from https to http",
       secure.url("/down"),
       {},
       "refused the redirect from " + secure.url("/down") + " to " + refused.url("/x") +
           ": a request made over https is not redirected to another scheme"},
  };
  ClientOptions options;
  options.proxy = "";
  // The client has to trust the test server's certificate; otherwise the https case would fail in
  // the handshake and never reach the redirect.
  options.ca_file = TestServer::loopback_tls().certificate.string();
  auto client = Client::create(std::move(options));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto response = client->send({.url = c.url, .scope_check = c.check});
    ASSERT_FALSE(response);
    // Stops the test before the pointer is dereferenced below, as http_error() can be null.
    ASSERT_NE(response.error().http_error(), nullptr) << response.error().debug();
    EXPECT_EQ(response.error().http_error()->failure, HttpError::Failure::Refused);
    EXPECT_EQ(response.error().display(), c.error);
  }
  // Checked once after the loop, so it covers all the cases together.
  EXPECT_EQ(refused.requests().size(), 0u);
}

// Redirects run on one transfer: the connection is reused from step to step, and one more than
// the limit fails the request.
TEST(HttpRequestTest, RedirectsReuseTheConnectionUpToTheLimit) {
  TestServer server;
  server.serve("/loop", Reply::redirect("/loop", 302));
  ClientOptions options;
  options.proxy = "";
  options.max_redirects = 3;
  auto response = Client::create(std::move(options))->get(server.url("/loop"));
  ASSERT_FALSE(response);
  ASSERT_NE(response.error().http_error(), nullptr) << response.error().debug();
  EXPECT_EQ(response.error().http_error()->failure, HttpError::Failure::TooManyRedirects);
  EXPECT_EQ(response.error().display(), "Maximum (3) redirects followed");
  const auto steps = server.requests_to("/loop");
  // The first request plus the three redirects followed make four. The fourth answer is a redirect
  // too, and following it would exceed the limit.
  ASSERT_EQ(steps.size(), 4u);
  for (const auto& step : steps) EXPECT_EQ(step.remote_port, steps[0].remote_port);
}

TEST(HttpRequestTest, ACompressedAnswerIsHandedOutDecoded) {
  std::string text;
  // The numbers 0 to 19999 with a space after each give 88,890 digits and 20,000 spaces, 108,890
  // bytes in all.
  for (int i = 0; i < 20'000; ++i) text += std::to_string(i) + " ";
  TestServer server;
  server.handle("/text", [&](const testing::Request& request) {
    if (header(request.headers, "Accept-Encoding").find("gzip") == std::string::npos)
      return Reply::ok(text);
    return Reply::ok(testing::gzip(text)).with_header("Content-Encoding", "gzip");
  });
  auto response = loopback_client()->send({.url = server.url("/text"), .compressed = true});
  ASSERT_TRUE(response) << response.error().debug();
  // The head still shows the coding as sent, although the body is handed out decoded.
  EXPECT_EQ(header_value(response->head().headers, "Content-Encoding"), "gzip");
  EXPECT_EQ(response->head().content_length, std::nullopt)
      << "the decoded length is not the one sent";
  auto body = response->read_all();
  ASSERT_TRUE(body) << body.error().debug();
  EXPECT_TRUE(*body == text) << "the body arrived changed";
}

// A cookie set by a redirect's answer is sent with the request that follows it, and with later
// requests of the client.
TEST(HttpRequestTest, ACookieSetOnARedirectGoesWithTheNextStep) {
  TestServer server;
  server.serve("/login",
               Reply::redirect("/home", 303).with_header("Set-Cookie", "session=abc; Path=/"));
  server.serve("/home", Reply::ok("home"));
  auto client = loopback_client();
  // The first round posts to /login and is sent on to /home by the 303, as a GET. The second posts
  // straight to /home, with no Set-Cookie before it in that round, so its cookie can only come
  // from what the client kept.
  for (int round = 0; round < 2; ++round) {
    auto response = client->send(
        {.method = "POST", .url = server.url(round == 0 ? "/login" : "/home"), .body = "x"});
    ASSERT_TRUE(response) << response.error().debug();
    ASSERT_TRUE(response->read_all());
  }
  const auto home = server.requests_to("/home");
  // One arrival from the redirect and one from the direct request, in that order.
  ASSERT_EQ(home.size(), 2u);
  EXPECT_EQ(home[0].method, "GET");
  for (const auto& request : home) EXPECT_EQ(header(request.headers, "Cookie"), "session=abc");
}

}  // namespace
}  // namespace tarnwick::http
