// The page's requests through the real window against a server that trickles: one held request
// delays neither another request nor its own cancel, and the launcher's exit ends the rest; and
// against a server that never answers: many held requests hold up no other call, and their
// answers, given all at once when the server lets go of them, are delivered without harm; and a
// body of the largest size leaves no memory behind once its answer is delivered, nor anything that
// harms the launcher once WebKit ends its script context after a quiet spell.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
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

// Rounds of 12 requests held by a server that does not answer: meanwhile the store, the window,
// the event plugin and a healthy request answer; then the server lets go of all 12 at once (each
// gets a head and its connection closes before the body), and their answers reach the page
// together.
TEST(PageRequests, HeldRequestsHoldUpNoOtherCallAndTheirAnswersTogetherDoNoHarm) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  constexpr std::size_t kHeld = 12;
  constexpr int kRounds = 4;
  // The server's handlers use these: they outlive it.
  std::mutex mutex;
  std::condition_variable let_go;
  int round = 0, released = -1;
  auto server = TestServer::on_port(48620);
  ASSERT_TRUE(server) << server.error();
  struct LetGoAtTheEnd {
    std::mutex& mutex;
    std::condition_variable& let_go;
    int& released;
    ~LetGoAtTheEnd() {
      std::lock_guard lock(mutex);
      released = kRounds;
      let_go.notify_all();
    }
  } let_go_at_the_end{mutex, let_go, released};
  (*server)->handle("/www/silent", [&](const tarnwick::testing::Request&) {
    std::unique_lock lock(mutex);
    const int mine = round;
    let_go.wait_for(lock, 120s, [&] { return released >= mine; });
    return Reply::ok("never sent").cut_after(0);
  });
  (*server)->serve("/www/healthy", Reply::ok("fine"));
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  auto& launcher = **started;
  WebDriverSession& page = launcher.driver();
  const auto loaded = launcher.invoke("store.load", {{"path", "storage.json"}, {"autoSave", false}});
  ASSERT_TRUE(loaded && loaded->contains("resolved")) << (loaded ? loaded->dump() : loaded.error());
  const std::vector<std::pair<std::string, json>> others{
      {"store.get", {{"rid", (*loaded)["resolved"]["rid"]}, {"key", "options"}}},
      {"window.is_maximized", json::object()},
      {"event.listen", {{"event", "progress"}}},
  };

  while (round < kRounds) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto rids = send_unawaited(page, (*server)->url("/www/silent"), kHeld);
    ASSERT_TRUE(rids && rids->is_array() && rids->size() == kHeld) << (rids ? rids->dump() : rids.error());
    const std::size_t expected = kHeld * static_cast<std::size_t>(round + 1);
    for (int i = 0; i < 400 && (*server)->count("/www/silent") < expected; ++i) std::this_thread::sleep_for(50ms);
    ASSERT_EQ((*server)->count("/www/silent"), expected) << "the requests did not all wait at once";

    for (const auto& [command, args] : others) {
      const auto outcome = launcher.invoke(command, args);
      ASSERT_TRUE(outcome) << command << " waited behind the held requests: " << outcome.error();
      EXPECT_TRUE(outcome->contains("resolved")) << command << ": " << outcome->dump();
    }
    const auto healthy = launcher.invoke("http.fetch", {{"url", (*server)->url("/www/healthy")}});
    ASSERT_TRUE(healthy && healthy->contains("resolved")) << (healthy ? healthy->dump() : healthy.error());
    const auto answered = launcher.invoke("http.fetch_send", {{"rid", (*healthy)["resolved"]}});
    ASSERT_TRUE(answered) << "the healthy request waited behind the held ones: " << answered.error();
    EXPECT_EQ((*answered)["resolved"].value("status", 0), 200) << answered->dump();

    {
      std::lock_guard lock(mutex);
      released = round++;
    }
    let_go.notify_all();
    for (const json& rid : *rids) {
      const json outcome = sent_outcome(page, rid, 20s);
      EXPECT_TRUE(outcome.is_object() && outcome.contains("rejected")) << "request " << rid << ": " << outcome.dump();
    }
    const auto after = launcher.invoke("app.version");
    ASSERT_TRUE(after) << "the launcher did not outlive the answers: " << after.error();
    EXPECT_EQ(*after, (json{{"resolved", "1.0.0"}}));
  }
}

// The page reads the whole body of `url` through its calls; the length of the Base64 text it got.
std::expected<json, std::string> read_whole_body(WebDriverSession& page, const std::string& url) {
  return page.execute_async(R"js(
    const [url, done] = arguments;
    const invoke = window.__VOVIVEREVU__.invoke;
    (async () => {
      const rid = await invoke("http.fetch", { url, method: "GET", headers: [] });
      const head = await invoke("http.fetch_send", { rid });
      return (await invoke("http.fetch_read_body", { rid: head.rid })).length;
    })().then(done, (error) => done({ failed: String(error) }));
  )js",
                            json::array({url}));
}

// Waits until the private memory of `pid` is at most `limit` bytes, up to `within`; the last
// figure read.
std::size_t memory_once_at_most(pid_t pid, std::size_t limit, std::chrono::milliseconds within) {
  const auto deadline = std::chrono::steady_clock::now() + within;
  for (;;) {
    const std::size_t now = private_memory(pid).value_or(0);
    if (now <= limit || std::chrono::steady_clock::now() >= deadline) return now;
    std::this_thread::sleep_for(100ms);
  }
}

// Rounds of a body of the largest size a page fetch takes: once each answer has reached the page,
// the launcher's memory comes back to less than one body above where it was (each round used to
// leave 64 MiB behind).
TEST(PageRequests, ALargeBodysMemoryGoesBackOnceItsAnswerIsDelivered) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator holds freed memory back on purpose";
#endif
  constexpr std::size_t kBody = 32u << 20;
  constexpr std::size_t kMargin = kBody * 3 / 4;
  constexpr int kRounds = 4;
  std::string body(kBody, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
  auto server = TestServer::on_port(48620);
  ASSERT_TRUE(server) << server.error();
  (*server)->serve("/www/large", Reply::ok(std::move(body)));
  (*server)->serve("/www/small", Reply::ok(std::string(1024, 'a')));
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  auto& launcher = **started;
  const auto launchers = descendant_processes("voviverevu");
  ASSERT_EQ(launchers.size(), 1u);
  const pid_t pid = launchers.front();

  // A small body first, so that the road's first costs are in the starting figure.
  const auto small = read_whole_body(launcher.driver(), (*server)->url("/www/small"));
  ASSERT_TRUE(small && *small == 1368) << (small ? small->dump() : small.error());
  const std::size_t before = private_memory(pid).value_or(0);
  ASSERT_GT(before, 0u);
  for (int round = 0; round < kRounds; ++round) {
    SCOPED_TRACE("round " + std::to_string(round));
    const auto read = read_whole_body(launcher.driver(), (*server)->url("/www/large"));
    ASSERT_TRUE(read && *read == (kBody + 2) / 3 * 4) << (read ? read->dump() : read.error());
    const std::size_t after = memory_once_at_most(pid, before + kMargin, 20s);
    ASSERT_LE(after, before + kMargin) << "the launcher held " << (after - before) / 1024
                                       << " KiB more than before the first body, 20 s after its answer";
  }
}

// WebKit ends the script context it hands the page's messages in once nothing has passed through
// it for 10 s. Large answers, then such a quiet spell (the quiet is what the test sets up, not a
// wait for a result): ending that context must not crash the launcher (answers made as script
// values of the launcher's own left their strings in WebKit's tables, freed).
TEST(PageRequests, AQuietSpellAfterLargeAnswersLeavesTheLauncherAnswering) {
  if (!built_for_fixture_services(VOVIVEREVU_SETTINGS_FILE)) GTEST_SKIP() << "not built for the fixture services";
  constexpr std::size_t kBody = 32u << 20;
  std::string body(kBody, '\0');
  for (std::size_t i = 0; i < body.size(); ++i) body[i] = static_cast<char>(i * 131 % 251);
  auto server = TestServer::on_port(48620);
  ASSERT_TRUE(server) << server.error();
  (*server)->serve("/www/large", Reply::ok(std::move(body)));
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  auto& launcher = **started;
  for (int read_count = 0; read_count < 2; ++read_count) {
    const auto read = read_whole_body(launcher.driver(), (*server)->url("/www/large"));
    ASSERT_TRUE(read && *read == (kBody + 2) / 3 * 4) << (read ? read->dump() : read.error());
  }
  std::this_thread::sleep_for(12s);
  const auto after = launcher.invoke("app.version");
  ASSERT_TRUE(after) << "the launcher did not outlive the quiet spell: " << after.error();
  EXPECT_EQ(*after, (json{{"resolved", "1.0.0"}}));
}

}  // namespace
}  // namespace vv::test
