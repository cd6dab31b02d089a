/*
 * Runs the client against servers on the loopback interface and checks both ends of each exchange.
 * A test sets up replies by path, sends requests through a client, then compares what the caller
 * received with what the server recorded: headers, cookies and the remote port of each request.
 * Connections and cookies belong to the client, so tests about reuse keep one client for several
 * requests, while the others can use a temporary one. The timing tests pair a long server delay
 * with a much shorter timeout or stop, and bound the elapsed time between the two.
 */
#include "http/client.hpp"

#include <gtest/gtest.h>

#include <strings.h>

#include <algorithm>
#include <thread>

#include "http/fetch.hpp"
#include "support/test_server.hpp"

namespace tarnwick::http {
namespace {

using namespace std::chrono_literals;
using testing::Reply;
using testing::TestServer;

// Takes the options by value, so the proxy is replaced only in this copy and the caller's options
// stay as they were. Whatever proxy the caller set is lost.
std::shared_ptr<Client> loopback_client(ClientOptions options = {}) {
  options.proxy = "";
  return Client::create(std::move(options));
}

ClientOptions with_user_agent(std::string agent) {
  ClientOptions options;
  options.user_agent = std::move(agent);
  return options;
}

ClientOptions with_head_timeout(std::chrono::milliseconds timeout) {
  ClientOptions options;
  options.head_timeout = timeout;
  return options;
}

std::string header(const testing::RequestRecord& record, const std::string& name) {
  for (const auto& [key, value] : record.headers) {
    if (strcasecmp(key.c_str(), name.c_str()) == 0) return value;
  }
  return "<none>";
}

TEST(HttpClientTest, SendsTheUserAgentAndNoHeaderOfItsOwn) {
  TestServer server;
  server.serve("/a", Reply::ok("x"));
  // The temporary client lives until the end of the full expression, so it outlasts the fetch that
  // uses it.
  ASSERT_TRUE(fetch_bytes(server.url("/a"), *loopback_client(with_user_agent("voviverevu/1.0.0"))));
  ASSERT_TRUE(fetch_bytes(server.url("/a"), *loopback_client()));
  const auto requests = server.requests_to("/a");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(header(requests[0], "User-Agent"), "voviverevu/1.0.0");
  EXPECT_EQ(header(requests[1], "User-Agent"), "<none>");
  EXPECT_EQ(header(requests[1], "Accept-Encoding"), "<none>");
  EXPECT_EQ(header(requests[1], "Cookie"), "<none>");
}

TEST(HttpClientTest, FollowsRedirectsAndKeepsOnlyTheFinalBody) {
  TestServer server;
  // The two steps cover both forms of Location: a bare path here, which has to be resolved against
  // the current address, and an absolute URL for the next one.
  server.serve("/old", Reply::redirect("/middle", 301));
  server.serve("/middle", Reply::redirect(server.url("/new"), 307));
  server.serve("/new", Reply::ok("final body"));
  auto client = loopback_client();
  auto response = client->get(server.url("/old"));
  ASSERT_TRUE(response) << response.error().debug();
  EXPECT_EQ(response->head().status, 200);
  // The length of "final body", 10 characters, so the head is that of the last answer and not of a
  // redirect.
  EXPECT_EQ(response->head().content_length, 10u);
  EXPECT_EQ(response->read_all(), "final body");
}

TEST(HttpClientTest, ReusesConnectionsAcrossRequestsAndThreads) {
  TestServer server;
  server.serve("/a", Reply::ok("x"));
  auto client = loopback_client();
  ASSERT_TRUE(fetch_bytes(server.url("/a"), *client));
  // Joining at once makes the two requests strictly sequential, so the first connection is free
  // when the second request starts. A failed ASSERT_TRUE leaves only the lambda, not the test; the
  // count of requests below still stops the test if the second never arrived.
  std::thread([&] { ASSERT_TRUE(fetch_bytes(server.url("/a"), *client)); }).join();
  const auto requests = server.requests_to("/a");
  ASSERT_EQ(requests.size(), 2u);
  // The remote port is the client's end of the connection. A second connection open beside the
  // first would show a different port.
  EXPECT_EQ(requests[0].remote_port, requests[1].remote_port);
}

TEST(HttpClientTest, KeepsCookiesForLaterRequestsOnAnyThread) {
  TestServer server;
  server.serve("/login", Reply::ok("ok").with_header("Set-Cookie", "session=abc; Path=/"));
  server.serve("/me", Reply::ok("me"));
  // Max-Age=0 expires the cookie on arrival, so the second request to /me must carry none although
  // the first carried session=abc.
  server.serve("/logout",
               Reply::ok("bye").with_header("Set-Cookie", "session=; Path=/; Max-Age=0"));
  auto client = loopback_client();
  ASSERT_TRUE(fetch_bytes(server.url("/login"), *client));
  std::thread([&] { ASSERT_TRUE(fetch_bytes(server.url("/me"), *client)); }).join();
  ASSERT_TRUE(fetch_bytes(server.url("/logout"), *client));
  ASSERT_TRUE(fetch_bytes(server.url("/me"), *client));
  const auto me = server.requests_to("/me");
  ASSERT_EQ(me.size(), 2u);
  EXPECT_EQ(header(me[0], "Cookie"), "session=abc");
  EXPECT_EQ(header(me[1], "Cookie"), "<none>");
  // Another client has a store of its own.
  ASSERT_TRUE(fetch_bytes(server.url("/login"), *client));
  // The shared client has just logged in again and holds session=abc, so a store common to all
  // clients would show the cookie here.
  ASSERT_TRUE(fetch_bytes(server.url("/me"), *loopback_client()));
  EXPECT_EQ(header(server.requests_to("/me").back(), "Cookie"), "<none>");
}

TEST(HttpClientTest, RequestFailuresAreHttpErrors) {
  int closed_port = 0;
  {
    // The port is copied out before the block ends, since the server is destroyed there and the
    // port is wanted only once nobody listens on it.
    TestServer gone;
    closed_port = gone.port();
  }
  const std::string urls[] = {
      "not a url",
      "file:///etc/hostname",
      "ftp://127.0.0.1/x",
      "http://127.0.0.1:" + std::to_string(closed_port) + "/x",
  };
  auto client = loopback_client();
  for (const auto& url : urls) {
    auto response = client->get(url);
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().kind(), TarnwickError::Kind::Http) << response.error().debug();
    EXPECT_FALSE(response.error().display().empty());
  }
}

TEST(HttpClientTest, HeadThatDoesNotComeInTimeIsATimeout) {
  TestServer server;
  server.serve("/slow", Reply::ok("late").delayed(5s));
  auto client = loopback_client(with_head_timeout(200ms));
  const auto started = std::chrono::steady_clock::now();
  auto response = client->get(server.url("/slow"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), TarnwickError::Kind::Timeout);
  // The bound lies between the 200ms timeout and the 5s delay of the reply, with room for a slow
  // machine: staying under it shows that the client did not wait for the reply.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 4s);
}

TEST(HttpClientTest, StopRequestEndsTheWaitForTheHeadAndForAPiece) {
  TestServer server;
  server.serve("/slow", Reply::ok("late").delayed(10s));
  server.serve("/silent", Reply::ok("never").silent_after_head());
  auto client = loopback_client();
  for (const char* path : {"/slow", "/silent"}) {
    std::stop_source stop;
    // Declared after the stop source it refers to, so it is destroyed first, and its destructor
    // joins the thread while the source still exists.
    std::jthread stopper([&] {
      std::this_thread::sleep_for(100ms);
      stop.request_stop();
    });
    const auto started = std::chrono::steady_clock::now();
    auto response = client->get(server.url(path), stop.get_token());
    // Starts as a success with no piece, so that it counts as a failure only if next_piece was
    // called and failed. For /slow the get itself is cut off; for /silent the head can arrive and
    // the wait for a piece is what fails. The check below accepts either.
    Result<std::optional<std::string_view>> piece = std::optional<std::string_view>();
    if (response) piece = response->next_piece(10s);
    EXPECT_TRUE(!response || !piece) << path;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s) << path;
  }
}

// A consumer slower than the server: the transfer holds at most the window while it waits for
// the consumer, its buffers never grow past it, and back in the pool it holds no body memory.
TEST(HttpClientTest, SlowConsumerNeverMakesTheTransferHoldMoreThanTheWindow) {
  std::string body(8u << 20, '\0');
  // The pattern repeats every 251 bytes (0, 131, 11, 142, ...). As 251 is prime, it does not line
  // up with buffers sized in powers of two, so a block lost, repeated or moved changes the
  // comparison.
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
  TestServer server;
  const struct {
    const char* name;
    Reply reply;
  } cases[] = {
      {"with a Content-Length", Reply::ok(body)},
      {"chunked", Reply::ok(body).chunked().in_pieces(1u << 20, 0ms)},
  };
  auto client = loopback_client();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server.serve("/large", c.reply);
    std::string received;
    std::size_t largest = 0;
    {
      // The response lives only in this inner block. It has to be gone before idle_body_capacity
      // is read, which is about transfers that are back in the pool.
      auto response = client->get(server.url("/large"));
      ASSERT_TRUE(response) << response.error().debug();
      for (;;) {
        auto piece = response->next_piece(10s);
        ASSERT_TRUE(piece) << piece.error().debug();
        // An empty optional is the regular end of the body; a failure would have stopped at the
        // assertion above.
        if (!*piece) break;
        largest = std::max(largest, (*piece)->size());
        received.append(**piece);
        const BodyMemory memory = response->body_memory();
        ASSERT_LE(memory.peak_pending, kBodyWindow);
        ASSERT_LE(memory.capacity, 2 * kBodyWindow);
        std::this_thread::sleep_for(2ms);  // the consumer falls behind
      }
    }
    // Compared inside EXPECT_TRUE so that a mismatch does not print two bodies of 8 MiB.
    EXPECT_TRUE(received == body) << "the body arrived changed";
    EXPECT_LE(largest, kBodyWindow);
    // Guards the test itself: if the pieces stayed small, the window would never have filled and
    // the upper bounds would prove nothing.
    EXPECT_GT(largest, kBodyWindow / 2) << "the consumer never fell behind";
    EXPECT_EQ(client->idle_body_capacity(), 0u);
  }
}

// A transfer waiting on a server that never answers, or never sends its body, ends as soon as
// the stop is requested, however long its own waits are.
TEST(HttpClientTest, StopRequestEndsAStuckDocumentFetch) {
  TestServer server;
  server.serve("/never", Reply::ok("late").delayed(1h));
  server.serve("/headless", Reply::ok("never").silent_after_head());
  ClientOptions options;
  // Both timeouts are as long as the server's delay, so neither can end the transfer during the
  // test and only the stop request can.
  options.head_timeout = 1h;
  options.idle_timeout = 1h;
  auto client = loopback_client(options);
  for (const char* path : {"/never", "/headless"}) {
    SCOPED_TRACE(path);
    std::stop_source stop;
    std::jthread stopper([&] {
      std::this_thread::sleep_for(100ms);
      stop.request_stop();
    });
    auto body = fetch_bytes(server.url(path), *client, stop.get_token());
    ASSERT_FALSE(body);
    // A stopped fetch is reported as an Http error, not as a Timeout.
    EXPECT_EQ(body.error().kind(), TarnwickError::Kind::Http) << body.error().debug();
  }
}

}  // namespace
}  // namespace tarnwick::http
