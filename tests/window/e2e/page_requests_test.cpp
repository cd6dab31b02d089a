// The page's requests through the real window against a server that trickles: one held request
// delays neither another request nor its own cancel, and the launcher's exit ends the rest.
#include <gtest/gtest.h>

#include <thread>

#include "support/test_server.hpp"
#include "window/support/fixture_services.hpp"
#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

using tarnwick::testing::Reply;
using tarnwick::testing::TestServer;

// The page prepares `count` requests for `url` and sends them without waiting; each send's
// outcome lands in window.__sent[rid] once it settles. The request ids.
std::expected<json, std::string> send_unawaited(WebDriverSession& page, const std::string& url, int count) {
  return page.execute_async(R"js(
    const [url, count, done] = arguments;
    const invoke = window.__VOVIVEREVU__.invoke;
    window.__sent = window.__sent || {};
    (async () => {
      const rids = [];
      for (let i = 0; i < count; ++i) {
        const rid = await invoke("http.fetch", { url, method: "GET", headers: [] });
        rids.push(rid);
        invoke("http.fetch_send", { rid }).then(
          (value) => { window.__sent[rid] = { resolved: value }; },
          (error) => { window.__sent[rid] = { rejected: String(error) }; });
      }
      return rids;
    })().then(done, (error) => done({ failed: String(error) }));
  )js",
                            json::array({url, count}));
}

// The settled outcome of the send of `rid`, waiting for it up to `within`; null when none came.
json sent_outcome(WebDriverSession& page, const json& rid, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    auto outcome = page.execute("return window.__sent[arguments[0]] || null;", json::array({rid}));
    if (outcome && !outcome->is_null()) return *outcome;
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(50ms);
  }
}

TEST(PageRequests, AStuckRequestHoldsNeitherAnotherRequestNorItsCancelAndEndsAtExit) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  auto server = TestServer::on_port(48620);
  ASSERT_TRUE(server) << server.error();
  // The head, then a byte an hour.
  (*server)->serve("/www/trickle", Reply::ok("abcdef").in_pieces(1, 1h));
  (*server)->serve("/www/healthy", Reply::ok("fine"));
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  auto& launcher = **started;
  WebDriverSession& page = launcher.driver();

  // Two held requests: one to cancel, one still held when the launcher ends.
  const auto stuck = send_unawaited(page, (*server)->url("/www/trickle"), 2);
  ASSERT_TRUE(stuck && stuck->is_array() && stuck->size() == 2) << (stuck ? stuck->dump() : stuck.error());
  for (int i = 0; i < 200 && (*server)->count("/www/trickle") < 2; ++i) std::this_thread::sleep_for(50ms);
  ASSERT_EQ((*server)->count("/www/trickle"), 2u);

  const auto healthy = launcher.invoke("http.fetch", {{"url", (*server)->url("/www/healthy")}});
  ASSERT_TRUE(healthy && healthy->contains("resolved")) << (healthy ? healthy->dump() : healthy.error());
  const auto answered = launcher.invoke("http.fetch_send", {{"rid", (*healthy)["resolved"]}});
  ASSERT_TRUE(answered) << "the healthy request waited behind the held ones: " << answered.error();
  EXPECT_EQ((*answered)["resolved"].value("status", 0), 200) << answered->dump();

  const auto cancelled = launcher.invoke("http.fetch_cancel", {{"rid", (*stuck)[0]}});
  ASSERT_TRUE(cancelled) << "the cancel waited behind its request: " << cancelled.error();
  EXPECT_EQ(*cancelled, (json{{"resolved", nullptr}}));
  EXPECT_EQ(sent_outcome(page, (*stuck)[0], 20s), (json{{"rejected", "Request cancelled"}}));
  EXPECT_EQ(sent_outcome(page, (*stuck)[1], 0ms), nullptr);

  // The window may close before the script's answer comes back: its processes' end tells.
  (void)page.execute("window.__VOVIVEREVU__.invoke('window.close', {}); return true;");
  for (int i = 0; i < 600 && !descendant_processes("voviverevu").empty(); ++i) std::this_thread::sleep_for(50ms);
  ASSERT_TRUE(descendant_processes("voviverevu").empty()) << "the launcher still runs after its window closed";
  EXPECT_EQ(read_file(launcher.log_file()).find("Tasks still running at exit are abandoned"), std::string::npos)
      << read_file(launcher.log_file());
}

}  // namespace
}  // namespace vv::test
