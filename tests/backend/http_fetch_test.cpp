/*
 * Drives the HTTP plugin against loopback servers along the steps a page takes: fetch checks and
 * prepares a request and gives its rid, fetch_send runs it and answers with status and headers,
 * fetch_read_body hands the body over as base64, and fetch_cancel ends it. Most tests call the
 * plugin directly and block until the answer is there. Those on calls that overlap go through a
 * CommandTable, where each answer arrives in a future. The rid is what ties the calls on one
 * request together.
 */
#include <gtest/gtest.h>
#include <strings.h>

#include <future>
#include <thread>

#include "concurrent_calls.hpp"
#include "lib/base/tasks.hpp"
#include "lib/plugins/base64.hpp"
#include "lib/plugins/http/http_plugin.hpp"
#include "plugin_test_app.hpp"
#include "support/gzip.hpp"
#include "support/held_server.hpp"
#include "support/test_server.hpp"

namespace vv {
namespace {

using plugin_testing::call;
using plugin_testing::RecordingApp;
using tarnwick::testing::Reply;
using tarnwick::testing::TestServer;

class HttpFetchTest : public ::testing::Test {
 protected:
  // Straight to the loopback server, whatever the environment's proxy.
  Plugin plugin_ = make_http_plugin(FetchOptions{.proxy = "", .user_agent = "voviverevu/1.0.0"});
  RecordingApp app_;
  TestServer server_;
  // Built from the server's address, so it has to stay declared below server_: members are
  // initialised in the order of their declaration.
  std::vector<Json> scope_{Json{{"url", server_.base_url()}}};

  // Prepares a request under the fixture's scope. The result is the rid, or the refusal when the
  // arguments or the address are not accepted.
  Answer fetch(const Json& args) { return call(plugin_, "fetch", args, app_, scope_); }
  Answer send(const Json& rid) { return call(plugin_, "fetch_send", Json{{"rid", rid}}, app_, scope_); }
  // A refused read is recorded as a failure and comes back as an empty string, and text that does
  // not decode comes back as a marker, so the caller's comparison can go on in both cases.
  std::string body(const Json& rid) {
    const Answer answer = call(plugin_, "fetch_read_body", Json{{"rid", rid}}, app_, scope_);
    EXPECT_TRUE(answer);
    return answer ? base64_decode(answer->get<std::string>()).value_or("<not base64>") : "";
  }
};

// Headers are a list of [name, value] pairs. The first pair with exactly this spelling counts, and
// a missing header gives the same empty string as an empty value.
std::string header(const Json& headers, const std::string& name) {
  for (const Json& pair : headers)
    if (pair[0] == name) return pair[1];
  return "";
}

TEST_F(HttpFetchTest, SendsMethodHeadersAndBodyAndReturnsTheAnswer) {
  // Filled by the handler and read after the send has returned, by which time the handler has run.
  tarnwick::testing::Request seen;
  server_.handle("/api/auth/login", [&](const tarnwick::testing::Request& request) {
    seen = request;
    return Reply::json(R"({"access_token": "t"})", 201).with_header("X-Answer", "yes");
  });
  // The body crosses the plugin's interface as base64 in both directions; the server is expected
  // to see the decoded bytes.
  const auto rid = fetch(Json{{"method", "POST"},
                              {"url", server_.url("/api/auth/login")},
                              {"headers", Json::array({Json::array({"content-type", "application/json"}), Json::array({"x-request", "1"})})},
                              {"body", base64_encode(R"({"email": "a@b.c"})")}});
  ASSERT_TRUE(rid) << rid.error();
  const Answer answer = send(*rid);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 201);
  EXPECT_EQ((*answer)["statusText"], "Created");
  EXPECT_EQ((*answer)["url"], server_.url("/api/auth/login"));
  EXPECT_EQ((*answer)["rid"], *rid);
  EXPECT_EQ(header((*answer)["headers"], "X-Answer"), "yes");
  EXPECT_EQ(body((*answer)["rid"]), R"({"access_token": "t"})");

  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, R"({"email": "a@b.c"})");
  const auto value = [&](const std::string& name) {
    const auto it = seen.headers.find(name);
    return it == seen.headers.end() ? std::string("<none>") : it->second;
  };
  EXPECT_EQ(value("content-type"), "application/json");
  EXPECT_EQ(value("x-request"), "1");
  EXPECT_EQ(value("User-Agent"), "voviverevu/1.0.0");
}

TEST_F(HttpFetchTest, ErrorStatusesAreAnswersAndEmptyBodiesAreEmpty) {
  server_.serve("/missing", Reply::error(404));
  server_.serve("/empty", Reply::no_content());
  // Nothing is registered for /nothing, so its 404 is the test server's own. It still has to
  // arrive as an answer with a status and not as a refusal.
  for (const auto& [path, status, text] : std::vector<std::tuple<std::string, int, std::string>>{
           {"/missing", 404, "Not Found"}, {"/empty", 204, "No Content"}, {"/nothing", 404, "Not Found"}}) {
    const auto rid = fetch(Json{{"url", server_.url(path)}});
    ASSERT_TRUE(rid);
    const Answer answer = send(*rid);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_EQ((*answer)["status"], status) << path;
    EXPECT_EQ((*answer)["statusText"], text) << path;
    if (status == 204) {
      EXPECT_EQ(body(*rid), "");
    }
  }
}

TEST_F(HttpFetchTest, RedirectsInsideTheScopeAreFollowed) {
  server_.serve("/old", Reply::redirect("/new", 301));
  server_.serve("/new", Reply::ok("moved here"));
  const auto rid = fetch(Json{{"url", server_.url("/old")}});
  ASSERT_TRUE(rid);
  const Answer answer = send(*rid);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 200);
  // The answer names the address that the redirect led to, while the body is still read under the
  // rid of the original request.
  EXPECT_EQ((*answer)["url"], server_.url("/new"));
  EXPECT_EQ(body(*rid), "moved here");
}

// Answers may come compressed and are handed to the page decoded; a cookie that one answer sets
// goes with the page's next request.
TEST_F(HttpFetchTest, CompressedAnswersAreDecodedAndCookiesKept) {
  const std::string text(100'000, 'z');
  server_.handle("/login", [&](const tarnwick::testing::Request& request) {
    // A request that does not offer gzip gets a 406, so the status 200 checked below also shows
    // that the offer was made.
    if (!tarnwick::testing::offers_gzip(request)) return Reply::error(406);
    return Reply::ok(tarnwick::testing::gzip(text)).with_header("Content-Encoding", "gzip").with_header("Set-Cookie", "s=1; Path=/");
  });
  server_.serve("/me", Reply::ok("me"));
  // The order matters: /login sets the cookie that the request to /me is expected to carry.
  for (const std::string path : {"/login", "/me"}) {
    const auto rid = fetch(Json{{"url", server_.url(path)}});
    ASSERT_TRUE(rid);
    const Answer answer = send(*rid);
    ASSERT_TRUE(answer) << answer.error();
    ASSERT_EQ((*answer)["status"], 200) << path;
    // The 100,000 letters are compared after decoding; a body handed over still compressed would
    // differ.
    EXPECT_EQ(body(*rid), path == "/login" ? text : "me");
  }
  const auto me = server_.requests_to("/me");
  ASSERT_EQ(me.size(), 1u);
  const auto cookie = me[0].headers.find("Cookie");
  EXPECT_EQ(cookie == me[0].headers.end() ? "<none>" : cookie->second, "s=1");
}

TEST_F(HttpFetchTest, AddressesOutsideTheScopeAreRefusedBeforeAnyConnection) {
  TestServer elsewhere;
  elsewhere.serve("/secret", Reply::ok("secret"));
  server_.serve("/leave", Reply::redirect(elsewhere.url("/secret"), 302));
  // This leads back to the same server and port, but by the name localhost, while the scope holds
  // the address as 127.0.0.1. The scope goes by what is written in the address, so this redirect
  // is refused as well.
  server_.serve("/sneak", Reply::redirect("http://localhost:" + std::to_string(server_.port()) + "/x", 307));

  // Refused when prepared.
  const std::string outside = elsewhere.url("/secret");
  EXPECT_EQ(fetch(Json{{"url", outside}}), reject("url not allowed on the configured scope: " + outside));
  EXPECT_EQ(fetch(Json{{"url", "file:///etc/passwd"}}), reject("url not allowed on the configured scope: file:///etc/passwd"));
  // With no scope at all, nothing is admitted.
  EXPECT_EQ(call(plugin_, "fetch", Json{{"url", server_.url("/leave")}}, app_),
            reject("url not allowed on the configured scope: " + server_.url("/leave")));

  // Refused at the redirect.
  for (const auto& [path, target] : std::vector<std::pair<std::string, std::string>>{
           {"/leave", outside}, {"/sneak", "http://localhost:" + std::to_string(server_.port()) + "/x"}}) {
    const auto rid = fetch(Json{{"url", server_.url(path)}});
    ASSERT_TRUE(rid);
    EXPECT_EQ(send(*rid), reject("url not allowed on the configured scope: " + target)) << path;
  }
  // The refusal alone would not show that no request went out, so the servers are asked what
  // reached them.
  EXPECT_EQ(elsewhere.requests().size(), 0u);
  EXPECT_EQ(server_.count("/x"), 0u);
}

TEST_F(HttpFetchTest, MalformedRequestsAreRefused) {
  const std::string url = server_.url("/x");
  const auto one_header = [](std::string name, std::string value) {
    return Json::array({Json::array({std::move(name), std::move(value)})});
  };
  // A line break inside a value would start a header line of its own, here a second Host, so the
  // value is refused and the message names the header.
  EXPECT_EQ(fetch(Json{{"url", url}, {"headers", one_header("x-bad", "a\r\nHost: evil")}}),
            reject("invalid header value for x-bad"));
  EXPECT_EQ(fetch(Json{{"url", url}, {"headers", one_header("bad name", "v")}}), reject("invalid header name: bad name"));
  // An object is not taken in place of the list of pairs, though it could hold the same names and
  // values.
  EXPECT_EQ(fetch(Json{{"url", url}, {"headers", Json{{"x", "y"}}}}),
            reject("invalid args `headers`: expected a list of [name, value] pairs"));
  EXPECT_FALSE(fetch(Json{{"url", url}, {"method", "GET /x HTTP/1.1\r\n"}}));
  EXPECT_FALSE(fetch(Json{{"url", url}, {"body", "not base64!"}}));
  EXPECT_EQ(fetch(Json{{"method", "GET"}}), reject("invalid args `url`: missing required key"));
  // No fetch in this test gave out a rid, so there is no request for the send to find.
  EXPECT_EQ(send(Json(12345)), reject("request not found: 12345"));
  EXPECT_EQ(server_.requests().size(), 0u);
}

TEST_F(HttpFetchTest, CancelEndsARunningRequest) {
  server_.serve("/slow", Reply::ok("late").delayed(std::chrono::seconds(5)));
  const auto rid = fetch(Json{{"url", server_.url("/slow")}});
  ASSERT_TRUE(rid);
  const auto started = std::chrono::steady_clock::now();
  auto sent = std::async(std::launch::async, [&] { return send(*rid); });
  // The cancel is meant to meet a request that is already at the server, so the test waits until
  // the server has counted it, for at most 1000 x 10 ms, or 10 seconds.
  for (int i = 0; i < 1000 && server_.count("/slow") == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_EQ(call(plugin_, "fetch_cancel", Json{{"rid", *rid}}, app_), Answer(Json()));
  EXPECT_EQ(sent.get(), reject("Request cancelled"));
  // The server holds its answer back for 5 seconds, so an end within 3 shows that the cancel did
  // not wait for it.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(3));
}

// A request held by a server that sends its head and then a byte an hour ends, before that
// byte, when it is cancelled, when the back end stops, and when the plugin shuts down.
TEST_F(HttpFetchTest, AStuckRequestEndsAtOnceWhenAskedToStop) {
  using namespace std::chrono_literals;
  server_.serve("/trickle", Reply::ok("abcdef").in_pieces(1, 1h));
  // Each way to stop gets the plugin, the rid and the stop source, and uses just the one it needs.
  const struct {
    const char* name;
    std::function<void(Plugin&, const Json& rid, std::stop_source&)> stop;
  } cases[] = {
      {"its cancel",
       [&](Plugin& plugin, const Json& rid, std::stop_source&) {
         EXPECT_EQ(call(plugin, "fetch_cancel", Json{{"rid", rid}}, app_), Answer(Json()));
       }},
      {"the back end's stop", [](Plugin&, const Json&, std::stop_source& runner) { runner.request_stop(); }},
      {"the plugin's shutdown", [](Plugin& plugin, const Json&, std::stop_source&) { plugin.shutdown(); }},
  };
  // Each case makes a plugin of its own, so that a shutdown in one cannot affect the next. The
  // server is shared, and its count goes on from case to case.
  for (const auto& c : cases) {
    // Nothing but the stop ends the request: no stall limit within the test.
    Plugin plugin = make_http_plugin(FetchOptions{.proxy = "", .user_agent = "voviverevu/1.0.0", .stall_limit = 2h});
    // Taken before the send: the wait below looks for a count that differs from this one, as a
    // plain test for zero would pass at once from the second case on.
    const std::size_t seen = server_.count("/trickle");
    const Answer rid = call(plugin, "fetch", Json{{"url", server_.url("/trickle")}}, app_, scope_);
    ASSERT_TRUE(rid);
    std::stop_source runner;
    auto sent = std::async(std::launch::async, [&] {
      return call(plugin, "fetch_send", Json{{"rid", *rid}}, app_, scope_, {}, runner.get_token());
    });
    while (server_.count("/trickle") == seen) std::this_thread::sleep_for(10ms);
    c.stop(plugin, *rid, runner);
    // The outcome is noted before get(), which would block for as long as the request is stuck.
    // The limit of 30 seconds is far below the hour between two bytes and the stall limit of two.
    const bool ended = sent.wait_for(30s) == std::future_status::ready;
    EXPECT_TRUE(ended) << c.name << " did not end the request";
    if (!ended) (void)call(plugin, "fetch_cancel", Json{{"rid", *rid}}, app_);  // so that the test ends
    EXPECT_EQ(sent.get(), reject("Request cancelled")) << c.name;
  }
}

// The page's calls as the bridge dispatches them, one answer each.
std::future<Answer> dispatched(CommandTable& host, const std::string& command, const Json& args) {
  // The callback may be copied and may run after this function has returned, so it shares
  // ownership of the promise. A promise takes one value: a second answer to the same call would
  // throw in set_value.
  auto promise = std::make_shared<std::promise<Answer>>();
  auto answer = promise->get_future();
  host.dispatch(Invocation{command, args, plugin_testing::main_origin(),
                           [promise](Answer given) { promise->set_value(std::move(given)); }});
  return answer;
}

// Waits without taking the answer, so get() can still follow. With 0 ms it only asks whether the
// answer is there already.
bool answered(std::future<Answer>& answer, std::chrono::milliseconds within) {
  return answer.wait_for(within) == std::future_status::ready;
}

// One request held by a trickling server delays neither a request sent after it nor its own
// cancel; the cancel ends it at once.
TEST_F(HttpFetchTest, AStuckRequestHoldsNeitherAnotherRequestNorItsCancel) {
  using namespace std::chrono_literals;
  server_.serve("/trickle", Reply::ok("abcdef").in_pieces(1, 1h));
  server_.serve("/healthy", Reply::ok("fine"));
  // The table gets a copy of plugin_, yet it has to know the rids that fetch() prepares through
  // plugin_ itself: the copies work on the same requests.
  CommandTable host(app_, plugin_testing::open_table({plugin_}), {plugin_});
  const auto stuck = fetch(Json{{"url", server_.url("/trickle")}});
  ASSERT_TRUE(stuck);
  auto stuck_sent = dispatched(host, "http.fetch_send", Json{{"rid", *stuck}});
  while (server_.count("/trickle") == 0) std::this_thread::sleep_for(10ms);

  const auto healthy = fetch(Json{{"url", server_.url("/healthy")}});
  ASSERT_TRUE(healthy);
  auto healthy_sent = dispatched(host, "http.fetch_send", Json{{"rid", *healthy}});
  ASSERT_TRUE(answered(healthy_sent, 20s)) << "the healthy request waited behind the stuck one";
  const Answer answer = healthy_sent.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["status"], 200);
  EXPECT_EQ(body(*healthy), "fine");
  // The first request must still be waiting here, or the healthy one might have been answered just
  // because the stuck one had ended.
  EXPECT_FALSE(answered(stuck_sent, 0ms));

  auto cancelled = dispatched(host, "http.fetch_cancel", Json{{"rid", *stuck}});
  ASSERT_TRUE(answered(cancelled, 20s)) << "the cancel waited behind its request";
  EXPECT_EQ(cancelled.get(), Answer(Json()));
  ASSERT_TRUE(answered(stuck_sent, 20s)) << "the cancel did not end the request";
  EXPECT_EQ(stuck_sent.get(), reject("Request cancelled"));
}

// With as many stuck requests as the runner has workers, a cancel still answers as it is
// dispatched and ends its request, and a request sent meanwhile is answered.
TEST_F(HttpFetchTest, ACancelAnswersWhenStuckRequestsHoldEveryWorker) {
  using namespace std::chrono_literals;
  server_.serve("/trickle", Reply::ok("abcdef").in_pieces(1, 1h));
  server_.serve("/healthy", Reply::ok("fine"));
  CommandTable host(app_, plugin_testing::open_table({plugin_}), {plugin_});
  std::vector<Json> stuck;
  std::vector<std::future<Answer>> stuck_sent;
  // One stuck request for each worker of the runner. If every send kept a worker to itself, none
  // would be left for the calls that follow.
  for (std::size_t i = 0; i < kTaskWorkers; ++i) {
    const auto rid = fetch(Json{{"url", server_.url("/trickle")}});
    ASSERT_TRUE(rid);
    stuck.push_back(*rid);
    stuck_sent.push_back(dispatched(host, "http.fetch_send", Json{{"rid", *rid}}));
  }
  // The requests have to be at the server together before the first cancel, or the case under test
  // has not come about. The wait gives up after 2000 x 10 ms, or 20 seconds, and the check below
  // then fails.
  for (int i = 0; i < 2000 && server_.count("/trickle") < kTaskWorkers; ++i) std::this_thread::sleep_for(10ms);
  ASSERT_EQ(server_.count("/trickle"), kTaskWorkers) << "the requests did not run side by side";
  const auto healthy = fetch(Json{{"url", server_.url("/healthy")}});
  ASSERT_TRUE(healthy);
  auto healthy_sent = dispatched(host, "http.fetch_send", Json{{"rid", *healthy}});

  for (std::size_t i = 0; i < stuck.size(); ++i) {
    auto cancelled = dispatched(host, "http.fetch_cancel", Json{{"rid", stuck[i]}});
    // No waiting time is granted: the cancel's answer has to be there when dispatch returns. A
    // cancel that queued for a worker would have to wait for the very request it is meant to end.
    ASSERT_TRUE(answered(cancelled, 0ms)) << "cancel #" << i << " was queued";
    EXPECT_EQ(cancelled.get(), Answer(Json()));
    ASSERT_TRUE(answered(stuck_sent[i], 20s)) << "request #" << i;
    EXPECT_EQ(stuck_sent[i].get(), reject("Request cancelled")) << "request #" << i;
    // Checked after the first cancel, which has ended one request. The healthy one thus need not
    // wait for the remaining cancels.
    if (i == 0) {
      ASSERT_TRUE(answered(healthy_sent, 20s)) << "the request sent meanwhile was not answered";
      const Answer answer = healthy_sent.get();
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ(body(*healthy), "fine");
    }
  }
}

// Requests that wait on a server that never answers, twice as many as the runner has workers,
// hold up no other call: the calls of the lanes that keep their order and a healthy request are
// answered while they wait, and ending them all at once answers each.
TEST_F(HttpFetchTest, RequestsThatWaitOnTheNetworkHoldUpNoOtherCall) {
  using namespace std::chrono_literals;
  test::HeldServer held;
  server_.serve("/healthy", Reply::ok("fine"));
  const std::vector<Json> held_scope{Json{{"url", held.url("")}}};
  // Makes a plugin with a single command that answers true without any work, so a late answer
  // points to the dispatching and not to the command.
  const auto answering = [](const char* name, const char* command) {
    return Plugin{name, {{command, [](const Json&, CommandContext&) -> Answer { return Json(true); }}}};
  };
  // Nothing but the release ends the held requests: no stall limit within the test.
  plugin_ = make_http_plugin(FetchOptions{.proxy = "", .user_agent = "voviverevu/1.0.0", .stall_limit = 2h});
  // The new plugin_ has to be in place before it is copied here; otherwise the table would hold
  // the fixture's first plugin and not know the rids prepared below.
  const std::vector<Plugin> plugins{plugin_, answering("store", "get"), answering("window", "is_maximized"),
                                    answering("event", "listen")};
  CommandTable host(app_, plugin_testing::open_table(plugins), plugins);
  // With twice as many requests as workers, sends that each blocked a worker could not all be at
  // the server at once, and the count checked below would stay short.
  constexpr std::size_t kHeld = 2 * kTaskWorkers;
  std::vector<std::future<Answer>> held_sent;
  for (std::size_t i = 0; i < kHeld; ++i) {
    // The held server has an address of its own, which the fixture's scope does not cover, so
    // these requests are prepared under held_scope.
    const Answer rid = call(plugin_, "fetch", Json{{"url", held.url("/silent")}}, app_, held_scope);
    ASSERT_TRUE(rid) << rid.error();
    held_sent.push_back(dispatched(host, "http.fetch_send", Json{{"rid", *rid}}));
  }
  for (int i = 0; i < 2000 && held.held() < kHeld; ++i) std::this_thread::sleep_for(10ms);
  EXPECT_EQ(held.held(), kHeld) << "the requests did not all wait at once";

  for (const char* command : {"store.get", "window.is_maximized", "event.listen"}) {
    auto answer = dispatched(host, command, Json::object());
    ASSERT_TRUE(answered(answer, 10s)) << command << " waited behind the held requests";
    EXPECT_EQ(answer.get(), Answer(Json(true))) << command;
  }
  const auto healthy = fetch(Json{{"url", server_.url("/healthy")}});
  ASSERT_TRUE(healthy);
  auto healthy_sent = dispatched(host, "http.fetch_send", Json{{"rid", *healthy}});
  ASSERT_TRUE(answered(healthy_sent, 10s)) << "the healthy request waited behind the held ones";
  const Answer answer = healthy_sent.get();
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(body(*healthy), "fine");

  held.release();
  for (std::size_t i = 0; i < kHeld; ++i) {
    ASSERT_TRUE(answered(held_sent[i], 20s)) << "request #" << i << " did not end with its connection";
    // The release ends the connections without an answer, so each request comes back as a refusal.
    // Its wording is left open.
    EXPECT_FALSE(held_sent[i].get()) << "request #" << i;
  }
}

// A server that stops answering, before the head, after it or in the middle of the body, fails
// the request once nothing has moved for the stall limit; a slow answer that keeps coming
// does not, also when it takes longer than the limit in all.
TEST_F(HttpFetchTest, ARequestWithoutProgressForTheStallLimitFails) {
  using namespace std::chrono_literals;
  // A limit of one second keeps the three failing cases short, and it appears in their message as
  // 1000 ms.
  plugin_ = make_http_plugin(FetchOptions{.proxy = "", .user_agent = "voviverevu/1.0.0", .stall_limit = 1s});
  std::string slow_body;
  // Thirty letters sent one by one, 100 ms apart, take about 3 seconds. That is three times the
  // limit in all, but no single pause comes near it, so the limit must start afresh with each
  // piece.
  for (int i = 0; i < 30; ++i) slow_body += static_cast<char>('a' + i % 26);
  server_.serve("/never", Reply::ok("never sent").delayed(1h));
  server_.serve("/head-only", Reply::ok("never sent").silent_after_head());
  // The head promises 64 x 1024 = 65536 bytes and the server falls silent after 1000, so the stall
  // comes with part of the body already received.
  server_.serve("/half", Reply::ok(std::string(64 * 1024, 'x')).silent_after(1000));
  server_.serve("/slow", Reply::ok(slow_body).in_pieces(1, 100ms));
  const struct {
    std::string path;
    bool answered;
  } cases[] = {{"/never", false}, {"/head-only", false}, {"/half", false}, {"/slow", true}};
  for (const auto& c : cases) {
    const auto rid = fetch(Json{{"url", server_.url(c.path)}});
    ASSERT_TRUE(rid);
    const Answer answer = send(*rid);
    if (c.answered) {
      ASSERT_TRUE(answer) << c.path << ": " << answer.error();
      EXPECT_EQ(body(*rid), slow_body);
    } else {
      EXPECT_EQ(answer, reject("error sending request for url (" + server_.url(c.path) +
                               "): operation timed out, no progress for 1000 ms"))
          << c.path;
    }
  }
}

// An answer's body is kept up to the limit, with or without a stated length; one byte more
// fails the request instead of filling the memory.
TEST_F(HttpFetchTest, AnAnswerOverTheBodyLimitFails) {
  // The limit itself is still accepted, so /full holds exactly that many bytes and the two others
  // one more.
  const std::string full(kMaxFetchBodyBytes, 'b');
  server_.serve("/full", Reply::ok(full));
  server_.serve("/over", Reply::ok(full + "!"));
  // A chunked answer states no length in its head, so the excess can be noticed only while the
  // body is read.
  server_.serve("/over-chunked", Reply::ok(full + "!").chunked());
  const auto rid = fetch(Json{{"url", server_.url("/full")}});
  ASSERT_TRUE(rid);
  ASSERT_TRUE(send(*rid));
  EXPECT_EQ(body(*rid).size(), kMaxFetchBodyBytes);
  for (const std::string path : {"/over", "/over-chunked"}) {
    const auto over = fetch(Json{{"url", server_.url(path)}});
    ASSERT_TRUE(over);
    // The 33554432 in the message is 32 x 1024 x 1024. It is written out here and not taken from
    // kMaxFetchBodyBytes, so a change of the limit has to be made in both tests that quote it.
    EXPECT_EQ(send(*over), reject("error reading the answer of url (" + server_.url(path) +
                                  "): its body is larger than 33554432 bytes"))
        << path;
  }
}

// A compressed answer is held to the limit of what it decodes to, whatever its coding.
TEST_F(HttpFetchTest, ACompressedAnswerThatDecodesPastTheBodyLimitFails) {
  for (const std::string coding : {"gzip", "br", "zstd"}) {
    const std::string path = "/" + coding;
    // 100 shifted left by 20 is 104857600 zero bytes, over three times the limit, which compress
    // to far less than it. Counting the bytes as they come in would let the answer through.
    server_.serve(path, Reply::ok(tarnwick::testing::compressed_zeros(coding, std::size_t{100} << 20))
                            .with_header("Content-Encoding", coding));
    const auto rid = fetch(Json{{"url", server_.url(path)}});
    ASSERT_TRUE(rid);
    EXPECT_EQ(send(*rid), reject("error reading the answer of url (" + server_.url(path) +
                                 "): its body is larger than 33554432 bytes"))
        << coding;
  }
}

// The headers that frame the request are the client's: the page's are dropped, and the server
// sees the request as the client framed it.
TEST_F(HttpFetchTest, ThePageCannotSetTheRequestsFraming) {
  tarnwick::testing::Request seen;
  server_.handle("/in", [&](const tarnwick::testing::Request& request) {
    seen = request;
    return Reply::ok("taken");
  });
  // The spellings differ in case on purpose, as header names are compared without it. A
  // Content-Length of 3 that got through would cut the body down to its first word.
  const Json headers = Json::array({Json::array({"Host", "evil.example"}), Json::array({"Content-Length", "3"}),
                                    Json::array({"transfer-encoding", "chunked"}),
                                    Json::array({"Connection", "upgrade"}), Json::array({"Upgrade", "websocket"}),
                                    Json::array({"X-Kept", "1"})});
  const auto rid = fetch(Json{{"method", "POST"}, {"url", server_.url("/in")}, {"headers", headers},
                              {"body", base64_encode("the whole body")}});
  ASSERT_TRUE(rid) << rid.error();
  const Answer answer = send(*rid);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(body(*rid), "taken");
  EXPECT_EQ(server_.count("/in"), 1u);
  EXPECT_EQ(seen.body, "the whole body");
  // Gathers the values under a name in whatever case it was sent, so that a page's header that
  // slipped in beside the client's would show up as a second value.
  const auto values = [&](const std::string& name) {
    std::vector<std::string> found;
    for (const auto& [key, value] : seen.headers)
      if (strcasecmp(key.c_str(), name.c_str()) == 0) found.push_back(value);
    return found;
  };
  EXPECT_EQ(values("Host"), std::vector<std::string>{"127.0.0.1:" + std::to_string(server_.port())});
  // The body has 14 characters, which is the length the client worked out and not the page's 3.
  EXPECT_EQ(values("Content-Length"), std::vector<std::string>{"14"});
  EXPECT_EQ(values("Transfer-Encoding"), std::vector<std::string>{});
  EXPECT_EQ(values("Upgrade"), std::vector<std::string>{});
  EXPECT_EQ(values("Connection"), std::vector<std::string>{});
  EXPECT_EQ(values("X-Kept"), std::vector<std::string>{"1"});
}

// The page's calls on one fetch may arrive together: it is sent once, and its body is handed
// over once and intact.
TEST_F(HttpFetchTest, ConcurrentCallsOnOneFetchSendItOnceAndHandTheBodyOverOnce) {
  std::string data;
  // Numbers that run on make a lost, doubled or swapped piece visible. They come to 108890 bytes,
  // which the server sends in seven pieces of at most 16384.
  for (int i = 0; i < 20'000; ++i) data += std::to_string(i) + ",";
  server_.serve("/data", Reply::ok(data).in_pieces(16 * 1024, std::chrono::milliseconds(0)));

  const auto once = fetch(Json{{"url", server_.url("/data")}});
  ASSERT_TRUE(once);
  ASSERT_TRUE(send(*once));
  // The second send is refused, and the body of the first answer can still be read afterwards.
  EXPECT_EQ(send(*once), reject("the request has already been sent: " + once->dump()));
  EXPECT_EQ(body(*once), data);
  EXPECT_EQ(server_.count("/data"), 1u);

  CommandTable host(app_, plugin_testing::open_table({plugin_}), {plugin_});
  constexpr int kRounds = 30;
  for (int round = 0; round < kRounds; ++round) {
    const auto rid = fetch(Json{{"url", server_.url("/data")}});
    ASSERT_TRUE(rid);
    const Json args{{"rid", *rid}};
    const std::string id = rid->dump();
    // The four calls are dispatched together, so a read may come before the send has finished or
    // after the other read. The counts below hold for each of these orders.
    const auto outcome = plugin_testing::dispatch_all(
        host, {{"http.fetch_send", args}, {"http.fetch_read_body", args}, {"http.fetch_send", args},
               {"http.fetch_read_body", args}});
    int sent = 0, read = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const Answer& answer = outcome.answers[i].front();
      // Even places are the sends and odd ones the reads, as in the list above.
      if (i % 2 == 0) {
        if (answer) {
          ++sent;
          EXPECT_EQ((*answer)["status"], 200);
        } else {
          // After the other send, or after a read that took the body with the request.
          EXPECT_TRUE(answer == reject("the request has already been sent: " + id) ||
                      answer == reject("request not found: " + id))
              << answer.error();
        }
      } else if (answer) {
        ++read;
        EXPECT_EQ(base64_decode(answer->get<std::string>()), data) << "round " << round;
      } else {
        // A read is refused either because it came too early or because the other read had already
        // taken the body.
        EXPECT_TRUE(answer == reject("the request has not been sent: " + id) ||
                    answer == reject("request not found: " + id))
            << answer.error();
      }
    }
    EXPECT_EQ(sent, 1) << "round " << round;
    EXPECT_LE(read, 1) << "round " << round;
    // If both reads came too early, the body must still be waiting, and is taken now.
    if (read == 0) {
      EXPECT_EQ(body(*rid), data) << "round " << round;
    }
  }
  // One request from the calls made in turn and one for each of the 30 rounds: 31.
  EXPECT_EQ(server_.count("/data"), 1u + kRounds);
}

}  // namespace
}  // namespace vv
