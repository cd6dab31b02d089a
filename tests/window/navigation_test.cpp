// The main frame stays on the application's origin; other origins load only in sub-frames, and
// links away from the page go to the system's opener.
#include <gtest/gtest.h>
#include <httplib.h>

#include <mutex>
#include <thread>

#include "window/support/launcher_session.hpp"
#include "window/support/page_driver.hpp"

namespace vv::test {
namespace {

using namespace std::chrono_literals;

// A site of another origin on 127.0.0.1: a page, a picture, and a frame that tries the bridge.
class OtherSite {
 public:
  // The handlers are registered before the port is bound and the serving thread starts, so no
  // request can arrive ahead of its route.
  OtherSite() {
    server_.Get("/page", [](const httplib::Request&, httplib::Response& response) {
      response.set_content("<html><body><p id=other>other site</p></body></html>", "text/html");
    });
    server_.Get(
        "/picture.png", [this](const httplib::Request& request, httplib::Response& response) {
          // This handler runs on a thread of the server, while the test thread reads the list
          // through picture_agents().
          std::lock_guard lock(mutex_);
          picture_agents_.push_back(request.get_header_value("User-Agent"));
          static const unsigned char kPixel[] = {
              0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
              0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
              0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
              0x9c, 0x63, 0xf8, 0xcf, 0xc0, 0xf0, 0x1f, 0x00, 0x05, 0x00, 0x01, 0xff, 0x89, 0x99,
              0x3d, 0x1d, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};
          // The length is passed explicitly because the bytes contain zeros, at which a plain C
          // string would end.
          response.set_content(reinterpret_cast<const char*>(kPixel), sizeof kPixel, "image/png");
        });
    server_.Get("/frame", [](const httplib::Request&, httplib::Response& response) {
      // Exactly one message goes to the parent on each path: at once when there is no channel,
      // otherwise when the posted call resolves or rejects. The page can therefore take the first
      // message as the final result.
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
    // A frame that takes itself to the launcher's page, and one that holds a frame of it.
    server_.Get("/frame-to-launcher", [](const httplib::Request&, httplib::Response& response) {
      // The query names who asked for the page (by=frame here, by=inner below), so the launcher's
      // log lines for the two can be told apart.
      response.set_content(
          "<html><body><script>location = 'voviverevu://localhost/index.html?by=frame';</script>"
          "</body></html>",
          "text/html");
    });
    server_.Get("/frame-holding-launcher", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(
          "<html><body><iframe src='voviverevu://localhost/index.html?by=inner'></iframe>"
          "</body></html>",
          "text/html");
    });
    // A frame that floods the bridge's message handler, when it finds one, with large and many
    // messages, then tells the page.
    server_.Get("/flooding-frame", [](const httplib::Request&, httplib::Response& response) {
      // With a channel the frame would post 8 messages of 8 << 20 = 8388608 characters and 20000
      // short calls, and report posted as 20008. Without one it reports 0. The empty catch keeps
      // refused messages from becoming unhandled rejections, and the report follows the loops
      // without awaiting any reply.
      response.set_content(R"(<html><body><script>
        const handlers = window.webkit && window.webkit.messageHandlers;
        const channel = handlers && handlers.voviverevu;
        let posted = 0;
        if (channel) {
          const large = "x".repeat(8 << 20);
          const call = JSON.stringify({ command: "app.version", args: {} });
          for (let i = 0; i < 8; ++i, ++posted) channel.postMessage(large).catch(() => {});
          for (let i = 0; i < 20000; ++i, ++posted) channel.postMessage(call).catch(() => {});
        }
        parent.postMessage({ channel: Boolean(channel), posted }, "*");
      </script></body></html>)",
                           "text/html");
    });
    // The system picks a free port. It is stored before the thread starts, so url() gives the
    // right address as soon as the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~OtherSite() {
    // The stop comes first because the join waits for listen_after_bind to return. The join is
    // needed too: destroying a std::thread that is still joinable terminates the program.
    server_.stop();
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }
  // Returns a copy made under the lock, so the caller can compare it while the server goes on
  // taking requests.
  std::vector<std::string> picture_agents() {
    std::lock_guard lock(mutex_);
    return picture_agents_;
  }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  // Guards picture_agents_, the one member that both the request handlers and the test touch after
  // construction.
  std::mutex mutex_;
  std::vector<std::string> picture_agents_;
};

// Each test gets its own site, launcher and record file, so what one test opens or navigates
// cannot show up in another. The tests act on the page through the driver and then judge two
// things: the mark on the document and the text of the record file.
class NavigationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The path has to be settled before the launcher starts, since it is handed over in the
    // launcher's environment.
    opened_file = opened_dir.path() / "opened";
    auto started = LauncherSession::start({{"VOVIVEREVU_TEST_OPENED_URLS", opened_file.string()}});
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
    // The start-up's own redirect first, so that no case meets it.
    ASSERT_TRUE(succeeded(PageDriver(launcher->driver()).wait_until("location.pathname !== '/index.html'")));
    // A mark on the document: it is gone if the page was replaced or reloaded.
    ASSERT_TRUE(launcher->driver().execute("window.__mark = 42; return true;"));
  }

  // Adds a link to the page and clicks it as the user would.
  void click_link(const std::string& href, const std::string& target = "") {
    // The link has a fixed id and the lookup below takes the first match in the document. A test
    // that clicks a second link must remove the first one beforehand, or the old link is clicked
    // again.
    auto added = launcher->driver().execute(R"js(
      const [href, target] = arguments;
      const link = document.createElement("a");
      link.id = "test-link"; link.href = href; link.textContent = "a link";
      if (target) link.target = target;
      link.style.cssText = "position:fixed;left:10px;top:10px;z-index:2147483647;padding:10px;background:#fff";
      // Above every layer, as the window buttons: an open dialog leaves it reachable.
      link.setAttribute("data-above-dialogs", "");
      document.body.appendChild(link);
      return true;
    )js",
                                            json::array({href, target}));
    // A failed ASSERT in a helper like this one returns from the helper only; the calling test
    // carries on with its next statement.
    ASSERT_TRUE(added) << added.error();
    auto link = launcher->driver().find_element("#test-link");
    ASSERT_TRUE(link) << link.error();
    auto clicked = launcher->driver().click(*link);
    ASSERT_TRUE(clicked) << clicked.error();
  }

  // Still the application's page, the same document: once `opened_record` is in the opener's file,
  // or, when nothing is to open, after a moment.
  void expect_page_kept(const std::string& opened_record = {}) {
    // An absence has no event to wait for, so a fixed 1.5 seconds gives an unwanted navigation or
    // window the time to appear.
    if (opened_record.empty()) std::this_thread::sleep_for(1500ms);
    // Polls for at most 200 x 50 ms = 10 seconds. Running out of time is not a failure here: the
    // loop just ends, and callers that expect a record check opened() themselves.
    for (int i = 0; i < 200 && !opened_record.empty() && opened().find(opened_record) == std::string::npos; ++i)
      std::this_thread::sleep_for(50ms);
    // The origin alone would not notice a reload of the application's page. The mark lives on the
    // window object of the first document, so it is lost with that document.
    auto where = launcher->driver().execute("return [location.origin, window.__mark === 42];");
    ASSERT_TRUE(where) << where.error();
    EXPECT_EQ(*where, json({"voviverevu://localhost", true}));
    // WebDriver lists one handle for each top-level window or tab, so a link or script that opened
    // another would raise the count above one.
    auto handles = launcher->driver().command("GET", "/window/handles");
    ASSERT_TRUE(handles) << handles.error();
    EXPECT_EQ(handles->size(), 1u) << "a new window was opened";
  }

  // Reads the file anew on each call, because records are added while the launcher runs.
  std::string opened() const { return read_file(opened_file); }

  // Loads `address` in a new frame of the page; the first message the frame posts to the page.
  std::expected<json, std::string> frame_report(const std::string& address) {
    // WebDriver appends its completion callback as the last script argument, which is `done` here.
    // The listener is added before the frame, so even a message posted straight away is caught.
    // The first call of `done` settles the result; a frame that never posts leaves the script to
    // its timeout.
    return launcher->driver().execute_async(R"js(
      const [address, done] = arguments;
      window.addEventListener("message", (event) => done(event.data));
      const frame = document.createElement("iframe");
      frame.src = address;
      document.body.appendChild(frame);
    )js",
                                            json::array({address}));
  }

  OtherSite site;
  TempDir opened_dir;
  std::filesystem::path opened_file;
  // Declared last and so destroyed first: the launcher goes while the site and the record folder
  // still exist.
  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(NavigationTest, LinksAwayFromThePageOpenOutsideIt) {
  const std::string targets[] = {"", "_blank"};
  for (const std::string& target : targets) {
    // The target is part of the address so that the two rounds leave different records, and the
    // first cannot satisfy the second.
    const std::string href = site.url("/page?target=" + target);
    click_link(href, target);
    // The newline makes the match cover the whole end of the record: "/page?target=" followed by a
    // newline is not found in "/page?target=_blank".
    expect_page_kept(href + "\n");
    EXPECT_NE(opened().find(href + "\n"), std::string::npos)
        << "target " << target << ": " << opened();
    // Clears the way for the next click_link, which would otherwise find this link first.
    ASSERT_TRUE(
        launcher->driver().execute("document.getElementById('test-link').remove(); return true;"));
  }
  click_link("mailto:someone@example.org");
  expect_page_kept("mailto:someone@example.org\n");
  EXPECT_NE(opened().find("mailto:someone@example.org\n"), std::string::npos) << opened();
}

// Ctrl, Shift and Alt as WebDriver's key values.
const std::string kCtrl = "\xEE\x80\x89";
const std::string kShift = "\xEE\x80\x88";
const std::string kAlt = "\xEE\x80\x8A";

// Which clicks on a link the opener takes, ahead of the page's own blocker of modifier clicks;
// the link's own click handler counts every click (and cancels it when told).
TEST_F(NavigationTest, ModifierClicksOnLinksGoToTheOpenerOnlyForOtherSites) {
  struct Case {
    std::string name;
    std::string href;
    std::vector<std::string> keys;
    // When empty, the link gets no target attribute at all.
    std::string target = "";
    // The click then lands on the span, so the event's target is not the link itself and the link
    // has to be found among its ancestors.
    bool on_inner_element = false;
    bool page_cancels = false;
    // The expected outcome. Being false by default, it is written out only in the cases whose
    // address must reach the opener.
    bool opens = false;
  };
  // Only Ctrl or Shift without Alt, on a web or mail address, with a click the page leaves
  // uncancelled, is expected to open. All cases share one launcher and one record file, so each
  // has an address of its own; a repeated address could be matched by an earlier case's record.
  const std::vector<Case> cases = {
      {.name = "ctrl", .href = site.url("/page?ctrl"), .keys = {kCtrl}, .opens = true},
      {.name = "shift", .href = site.url("/page?shift"), .keys = {kShift}, .opens = true},
      {.name = "ctrl on an element inside the link", .href = site.url("/page?inner"),
       .keys = {kCtrl}, .on_inner_element = true, .opens = true},
      {.name = "ctrl on mail", .href = "mailto:ctrl@example.org", .keys = {kCtrl}, .opens = true},
      {.name = "ctrl on a new-window link", .href = site.url("/page?blank"), .keys = {kCtrl},
       .target = "_blank", .opens = true},
      {.name = "ctrl within the page", .href = "/home/settings", .keys = {kCtrl}},
      {.name = "alt", .href = site.url("/page?alt"), .keys = {kAlt}},
      {.name = "alt on a new-window link", .href = site.url("/page?altblank"), .keys = {kAlt},
       .target = "_blank"},
      {.name = "ctrl+alt", .href = site.url("/page?ctrlalt"), .keys = {kCtrl, kAlt}},
      {.name = "ctrl on another scheme", .href = "ftp://127.0.0.1/file", .keys = {kCtrl}},
      {.name = "ctrl, cancelled by the page", .href = site.url("/page?cancelled"),
       .keys = {kCtrl}, .page_cancels = true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each round replaces the previous link and sets the counter back to 0. The path returned is
    // the one before the click, for comparison afterwards.
    auto added = launcher->driver().execute(R"js(
      const [href, target, cancels] = arguments;
      document.getElementById("test-link")?.remove();
      window.__linkClicks = 0;
      const link = document.createElement("a");
      link.id = "test-link"; link.href = href;
      if (target) link.target = target;
      link.innerHTML = "a <span id='test-inner'>link</span>";
      link.style.cssText = "position:fixed;left:10px;top:10px;z-index:2147483647;padding:10px;background:#fff";
      // Above every layer, as the window buttons: an open dialog leaves it reachable.
      link.setAttribute("data-above-dialogs", "");
      link.addEventListener("click", (event) => {
        window.__linkClicks += 1;
        if (cancels) event.preventDefault();
      });
      document.body.appendChild(link);
      return location.pathname;
    )js",
                                            json::array({c.href, c.target, c.page_cancels}));
    ASSERT_TRUE(added) << added.error();
    // The link has a fixed position, so its box is already in the viewport coordinates the pointer
    // move uses. Halves are rounded: a box at left 10 with width 81 has its centre at 50.5, which
    // becomes 51.
    auto centre = launcher->driver().execute(R"js(
      const box = document.querySelector(arguments[0]).getBoundingClientRect();
      return [Math.round(box.left + box.width / 2), Math.round(box.top + box.height / 2)];
    )js",
                                             json::array({c.on_inner_element ? "#test-inner" : "#test-link"}));
    ASSERT_TRUE(centre) << centre.error();

    // The keys go down, the pointer clicks the element's centre, the keys come up.
    json keys = json::array();
    // WebDriver plays the two lists side by side, one entry of each per tick, so they must stay
    // aligned. While a key goes down the pointer pauses. For Ctrl+Alt both lists have 7 entries: 2
    // for the keys going down, 3 for move, press and release, and 2 for the keys coming up.
    json pointer = json::array();
    for (const std::string& key : c.keys) {
      keys.push_back({{"type", "keyDown"}, {"value", key}});
      pointer.push_back({{"type", "pause"}, {"duration", 0}});
    }
    pointer.push_back({{"type", "pointerMove"},
                       {"duration", 0},
                       {"origin", "viewport"},
                       {"x", (*centre)[0]},
                       {"y", (*centre)[1]}});
    pointer.push_back({{"type", "pointerDown"}, {"button", 0}});
    pointer.push_back({{"type", "pointerUp"}, {"button", 0}});
    // Three pauses, one each for the pointer's move, press and release, hold the keys down through
    // the whole click.
    for (int i = 0; i < 3; ++i) keys.push_back({{"type", "pause"}, {"duration", 0}});
    for (const std::string& key : c.keys) {
      keys.push_back({{"type", "keyUp"}, {"value", key}});
      pointer.push_back({{"type", "pause"}, {"duration", 0}});
    }
    const json actions = {
        {"actions",
         {{{"type", "key"}, {"id", "keyboard"}, {"actions", keys}},
          {{"type", "pointer"},
           {"id", "mouse"},
           {"parameters", {{"pointerType", "mouse"}}},
           {"actions", pointer}}}}};
    // Everything goes in one request, since the alignment by ticks holds only within a single set
    // of actions.
    auto clicked = launcher->driver().command("POST", "/actions", actions);
    ASSERT_TRUE(clicked) << clicked.error();
    (void)launcher->driver().command("DELETE", "/actions");

    const std::string resolved = c.href.starts_with("/") ? "voviverevu://localhost" + c.href : c.href;
    expect_page_kept(c.opens ? resolved + "\n" : "");
    auto after = launcher->driver().execute("return [location.pathname, window.__linkClicks];");
    ASSERT_TRUE(after) << after.error();
    // The count must be 1 even when the opener takes the click: the link's own listener still sees
    // it, and sees it once.
    EXPECT_EQ(*after, json({*added, 1})) << "the page's own handler runs once and the page stays";
    // Checks both directions: a record that is missing when expected fails, and so does one that
    // is present when it should not be.
    EXPECT_EQ(opened().find(resolved + "\n") != std::string::npos, c.opens) << opened();
  }
}

// Covers a web, a file and a data address in turn on the same document. The mark is set only in
// SetUp, so one successful navigation would also fail the rounds after it.
TEST_F(NavigationTest, AScriptCannotTakeTheMainFrameElsewhere) {
  const std::string addresses[] = {site.url("/page"), "file:///etc/hostname",
                                   "data:text/html,<p>x</p>"};
  for (const std::string& address : addresses) {
    ASSERT_TRUE(launcher->driver().execute("location.href = arguments[0]; return true;",
                                           json::array({address})));
    expect_page_kept();
  }
  // A new window is the other way out for a script; here the count of window handles in
  // expect_page_kept is what would reveal it.
  ASSERT_TRUE(launcher->driver().execute("window.open(arguments[0]); return true;",
                                         json::array({site.url("/page")})));
  expect_page_kept();
  // The record file belongs to this test alone, so an empty text covers all the attempts above
  // together.
  EXPECT_EQ(opened(), "") << "only links the user follows are opened outside";
}

TEST_F(NavigationTest, ARemoteFrameLoadsButCannotReachTheBridge) {
  auto outcome = frame_report(site.url("/frame"));
  ASSERT_TRUE(outcome) << outcome.error();
  // The comparison is exact: a frame that found the channel would also report a reply or an error,
  // and that extra key alone would fail it.
  EXPECT_EQ(*outcome, json({{"hasBridge", false}, {"channel", false}}));
  expect_page_kept();
}

// The launcher's page never loads in a frame, whoever takes the frame there: the frame itself, the
// launcher's own page, or a frame holding a frame.
TEST_F(NavigationTest, TheLaunchersPageNeverLoadsInAFrame) {
  // `frame` is the address the page puts in a new frame; `refused` is the launcher address that
  // ends up being requested, directly or by way of that frame.
  struct Case {
    std::string frame;
    std::string refused;
  };
  // The addresses differ in their `by` value, so the log line of an earlier case cannot satisfy
  // the wait of a later one.
  const Case cases[] = {
      {site.url("/frame-to-launcher"), "voviverevu://localhost/index.html?by=frame"},
      {"voviverevu://localhost/index.html?by=page", "voviverevu://localhost/index.html?by=page"},
      {site.url("/frame-holding-launcher"), "voviverevu://localhost/index.html?by=inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame);
    ASSERT_TRUE(launcher->driver().execute(R"js(
      const frame = document.createElement("iframe");
      frame.src = arguments[0];
      document.body.appendChild(frame);
      return true;
    )js",
                                           json::array({c.frame})));
    // Waiting for the refusal comes before the look at the frames. Without it, an empty result
    // could merely mean that the frame had not got as far as asking for the page.
    ASSERT_TRUE(launcher->wait_for_log("A frame may not load the launcher's page: " + c.refused));
    // Every frame, at any depth, whose document is of the launcher's origin.
    auto framed = launcher->driver().execute(R"js(
      const found = [];
      const visit = (parent) => {
        for (let i = 0; i < parent.frames.length; ++i) {
          const frame = parent.frames[i];
          try {
            if (frame.location.protocol === "voviverevu:") found.push(frame.location.href);
          } catch {}
          visit(frame);
        }
      };
      visit(window);
      return found;
    )js");
    ASSERT_TRUE(framed) << framed.error();
    // Reading the location of a frame of another origin throws, and the script skips such a frame
    // but still visits its children. Frames of earlier cases stay in the page, so each round
    // checks those again as well.
    EXPECT_EQ(*framed, json::array());
  }
  expect_page_kept();
}

// A frame finds no message handler to post to, so its flood of messages reaches nothing and the
// page's own call answers.
TEST_F(NavigationTest, AFramesFloodNeverReachesTheBridge) {
  auto flood = frame_report(site.url("/flooding-frame"));
  ASSERT_TRUE(flood) << flood.error();
  // Zero posted messages shows that the frame's loops did not run at all, rather than that their
  // messages were dropped later.
  EXPECT_EQ(*flood, json({{"channel", false}, {"posted", 0}}));
  // Made from the page itself after the frame has reported, this call shows that the bridge still
  // answers its rightful user.
  auto version = launcher->invoke("app.version");
  ASSERT_TRUE(version) << version.error();
  EXPECT_EQ(*version, json({{"resolved", "1.0.0"}}));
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
  // Comparing the whole list also fixes the number of requests: the picture is fetched exactly
  // once, with this agent. The load has finished by then, so the handler has already stored its
  // entry.
  EXPECT_EQ(site.picture_agents(), std::vector<std::string>{"Haldrex Apps"});
}

}  // namespace
}  // namespace vv::test
