// The main frame stays on the application's origin; other origins load only in sub-frames, and
// links away from the page go to the system's opener.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

// A site of another origin on 127.0.0.1: a page, a picture, and a frame that tries the bridge.
class OtherSite {
 public:
  OtherSite() {
    server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body><p id=other>other site</p></body></html>", "text/html");
    });
    server_.Get(
        "/picture.png", [this](const httplib::Request& request, httplib::Response& response) {
          std::lock_guard lock(mutex_);
          picture_agents_.push_back(request.get_header_value("User-Agent"));
          static const unsigned char kPixel[] = {
              0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
              0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
              0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
          response.set_content(reinterpret_cast<const char*>(kPixel), sizeof kPixel, "image/png");
        });
    server_.Get("/frame", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"(<html><body><script>
        const report = (result) => parent.postMessage(result, "*");
        const hasBridge = typeof window.__VOVIVEREVU__ !== "undefined";
        const handlers = window.webkit && window.webkit.messageHandlers;
        const channel = handlers && handlers.voviverevu;
        if (!channel) report({ hasBridge, channel: false });
        else channel.postMessage(JSON.stringify({ command: "launch", args: {} }))
          .then((reply) => report({ hasBridge, channel: true, reply: JSON.parse(reply) }),
                (error) => report({ hasBridge, channel: true, error: String(error) }));
      </script></body></html>)",
                           "text/html");
    });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~OtherSite() {
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  std::vector<std::string> picture_agents() {
    std::lock_guard lock(mutex_);
    return picture_agents_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::vector<std::string> picture_agents_;
};

class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    opened_file = opened_dir.path() / "opened";
    auto started = LauncherSession::start({{"VOVIVEREVU_TEST_OPENED_URLS", opened_file.string()}});
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
    // A mark on the document: it is gone if the page was replaced or reloaded.
    ASSERT_TRUE(launcher->driver().execute("window.__mark = 42; return true;"));
  }

  // Adds a link to the page and clicks it as the user would.
  void click_link(const std::string& href, const std::string& target = "") {
    auto added = launcher->driver().execute(R"js(
      const [href, target] = arguments;
      const link = document.createElement("a");
      link.id = "test-link"; link.href = href; link.textContent = "a link";
      if (target) link.target = target;
      link.style.cssText = "position:fixed;left:10px;top:10px;z-index:2147483647;padding:10px;background:#fff";
      document.body.appendChild(link);
      return true;
    )js",
                                            json::array({href, target}));
    ASSERT_TRUE(added) << added.error();
    auto link = launcher->driver().find_element("#test-link");
    ASSERT_TRUE(link) << link.error();
    auto clicked = launcher->driver().click(*link);
    ASSERT_TRUE(clicked) << clicked.error();
  }

  // After a moment: still the application's page, the same document.
  void expect_page_kept() {
    std::this_thread::sleep_for(1500ms);
    auto where = launcher->driver().execute("return [location.origin, window.__mark === 42];");
    ASSERT_TRUE(where) << where.error();
    EXPECT_EQ(*where, json({"voviverevu://localhost", true}));
    auto handles = launcher->driver().command("GET", "/window/handles");
    ASSERT_TRUE(handles) << handles.error();
    EXPECT_EQ(handles->size(), 1u) << "a new window was opened";
  }

  std::string opened() const { return read_file(opened_file); }

  OtherSite site;
  TempDir opened_dir;
  std::filesystem::path opened_file;
  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(NavigationTest, LinksAwayFromThePageOpenOutsideIt) {
  const std::string targets[] = {"", "_blank"};
  for (const std::string& target : targets) {
    const std::string href = site.url("/page?target=" + target);
    click_link(href, target);
    expect_page_kept();
    EXPECT_NE(opened().find(href + "\n"), std::string::npos)
        << "target " << target << ": " << opened();
    ASSERT_TRUE(
        launcher->driver().execute("document.getElementById('test-link').remove(); return true;"));
  }
  click_link("mailto:someone@example.org");
  expect_page_kept();
  EXPECT_NE(opened().find("mailto:someone@example.org\n"), std::string::npos) << opened();
}

TEST_F(NavigationTest, AScriptCannotTakeTheMainFrameElsewhere) {
  const std::string addresses[] = {site.url("/page"), "file:///etc/hostname",
                                   "data:text/html,<p>x</p>"};
  for (const std::string& address : addresses) {
    ASSERT_TRUE(launcher->driver().execute("location.href = arguments[0]; return true;",
                                           json::array({address})));
    expect_page_kept();
  }
  ASSERT_TRUE(launcher->driver().execute("window.open(arguments[0]); return true;",
                                         json::array({site.url("/page")})));
  expect_page_kept();
  EXPECT_EQ(opened(), "") << "only links the user follows are opened outside";
}

TEST_F(NavigationTest, ARemoteFrameLoadsButCannotReachTheBridge) {
  auto outcome = launcher->driver().execute_async(R"js(
    const [address, done] = arguments;
    window.addEventListener("message", (event) => done(event.data));
    const frame = document.createElement("iframe");
    frame.src = address;
    document.body.appendChild(frame);
  )js",
                                                  json::array({site.url("/frame")}));
  ASSERT_TRUE(outcome) << outcome.error();
  EXPECT_EQ((*outcome)["hasBridge"], false);
  if ((*outcome)["channel"] == true) {
    EXPECT_EQ((*outcome)["reply"], json({{"err", "Command launch not allowed from this frame"}}))
        << outcome->dump();
  }
  expect_page_kept();
}

TEST_F(NavigationTest, TheWebEnginesOwnRequestsCarryItsUserAgent) {
  auto loaded = launcher->driver().execute_async(R"js(
    const [address, done] = arguments;
    const picture = new Image();
    picture.onload = () => done("loaded");
    picture.onerror = () => done("failed");
    picture.src = address;
  )js",
                                                 json::array({site.url("/picture.png")}));
  ASSERT_TRUE(loaded) << loaded.error();
  EXPECT_EQ(*loaded, "loaded");  // no content security policy stands in the way
  EXPECT_EQ(site.picture_agents(), std::vector<std::string>{"Haldrex Apps"});
}

}  // namespace
}  // namespace vv::test
