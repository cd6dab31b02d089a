// The window driven through WebDriver: the embedded page as the web view receives it, the window
// as the back end reports it, and a screenshot.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <thread>

#include "lib/assets/media_type.hpp"
#include "lib/plugins/base64.hpp"
#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

// Checks the launcher through WebDriver sessions: what its web view is served, what state and size
// its window reports, and what the page's storage keeps across a restart. Each PageTest case gets
// a session of its own from SetUp, so a resized window in one case does not reach the next. The
// serving cases compare two sources: page_files reads the built files from disk, and fetch asks
// for paths from inside the page. The restart case runs its two sessions itself, because both must
// use one data folder.
class PageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LauncherSession::start();
    // A fatal failure here makes GoogleTest skip the test body, so the tests can use launcher
    // without checking it for null.
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
  }

  // What the web view gets for `path` of the application's origin: status, media type, the
  // body's bytes and the headers that keep it out of frames.
  struct Fetched {
    int status = 0;
    std::string type;
    std::string body;
    json framing;
  };
  // Runs the request inside the page, so it takes the web view's own route to the application's
  // origin. The body travels as base64 because a WebDriver result is JSON and cannot carry raw
  // bytes. The script builds its binary string in slices of 0x8000 bytes, since spreading a large
  // file into one call can exceed the engine's argument limit; 70000 bytes take three slices.
  std::expected<Fetched, std::string> fetch(const std::string& path) {
    auto outcome = launcher->driver().execute_async(R"js(
      const [path, done] = arguments;
      fetch(path).then(async (response) => {
        const bytes = new Uint8Array(await response.arrayBuffer());
        let text = "";
        for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
        const framing = {
          "x-frame-options": response.headers.get("x-frame-options"),
          "content-security-policy": response.headers.get("content-security-policy"),
        };
        done({ status: response.status, type: response.headers.get("content-type"), body: btoa(text), framing });
      }, (error) => done({ error: String(error) }));
    )js",
                                                    json::array({path}));
    if (!outcome) return std::unexpected(outcome.error());
    // Two kinds of failure share the error result: the driver call failing, handled above, and the
    // page's fetch rejecting, which the script reports through an "error" key.
    if (outcome->contains("error")) return std::unexpected((*outcome)["error"].get<std::string>());
    // A missing content type arrives as null and becomes an empty string. A body that does not
    // decode becomes empty, which then differs from the bytes of any non-empty file.
    return Fetched{(*outcome)["status"].get<int>(),
                   (*outcome)["type"].is_string() ? (*outcome)["type"].get<std::string>() : "",
                   vv::base64_decode((*outcome)["body"].get<std::string>()).value_or(""),
                   (*outcome)["framing"]};
  }

  std::unique_ptr<LauncherSession> launcher;
};

// The page's files as the build left them: key ("/assets/x.js") to bytes.
std::map<std::string, std::string> page_files() {
  std::map<std::string, std::string> files;
  const auto dir = embedded_page_dir();
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Directories are walked but not recorded. The relative path with forward slashes and a
    // leading "/" is both the map key and the path that fetch can request unchanged.
    if (entry.is_regular_file())
      files["/" + entry.path().lexically_relative(dir).generic_string()] = read_file(entry.path());
  }
  return files;
}

TEST_F(PageTest, WebDriverFindsAnElementRunsAScriptAndTakesAScreenshot) {
  auto app = launcher->driver().find_element("#app");
  ASSERT_TRUE(app) << app.error();
  auto title =
      launcher->driver().execute("return [document.title, location.origin, navigator.userAgent];");
  ASSERT_TRUE(title) << title.error();
  EXPECT_EQ(*title, json({"VovivereVU", "voviverevu://localhost", "Haldrex Apps"}));

  auto shot = launcher->driver().screenshot();
  ASSERT_TRUE(shot) << shot.error();
  // Guards the fixed offsets read below: the height ends at byte 23, so a shorter result must stop
  // the test here.
  ASSERT_GT(shot->size(), 24u);
  EXPECT_EQ(shot->substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  // Reads four bytes, most significant first, as PNG stores its numbers. After the 8-byte
  // signature come 8 bytes of chunk length and type, which puts the width at 16 and the height at
  // 20. A width of 1024 is stored as 00 00 04 00, and 4 << 8 gives 1024. The unsigned char casts
  // keep bytes from 0x80 up from turning negative.
  const auto be32 = [&](std::size_t at) {
    return (static_cast<unsigned char>((*shot)[at]) << 24) |
           (static_cast<unsigned char>((*shot)[at + 1]) << 16) |
           (static_cast<unsigned char>((*shot)[at + 2]) << 8) |
           static_cast<unsigned char>((*shot)[at + 3]);
  };
  EXPECT_EQ(be32(16), 1024);  // the web view fills the window
  EXPECT_EQ(be32(20), 768);
  const auto file = test_output_dir() / "webdriver-main-window.png";
  std::ofstream(file, std::ios::binary) << *shot;
  std::cout << "screenshot: " << file.string() << "\n";
}

TEST_F(PageTest, TheWindowReportsItsStateAndKeepsItsMinimumSize) {
  auto state = launcher->invoke("automation_window_state");
  ASSERT_TRUE(state) << state.error();
  const json& window = (*state)["resolved"];
  EXPECT_EQ(window["width"], 1024);
  EXPECT_EQ(window["height"], 768);
  EXPECT_EQ(window["decorated"], false);
  EXPECT_EQ(window["resizable"], true);
  EXPECT_EQ(window["visible"], true);
  EXPECT_EQ(window["title"], "VovivereVU Launcher");

  // Smaller than the minimum is refused; larger is fine.
  ASSERT_TRUE(
      launcher->driver().command("POST", "/window/rect", {{"width", 640}, {"height", 480}}));
  // The size is read back with a request of its own, because the POST succeeding does not show
  // which size the window took. After asking for 640x480 it must still be at least 1024x768.
  auto small = launcher->driver().command("GET", "/window/rect");
  ASSERT_TRUE(small) << small.error();
  EXPECT_GE((*small)["width"].get<int>(), 1024);
  EXPECT_GE((*small)["height"].get<int>(), 768);
  ASSERT_TRUE(
      launcher->driver().command("POST", "/window/rect", {{"width", 1200}, {"height", 900}}));
  auto large = launcher->driver().command("GET", "/window/rect");
  ASSERT_TRUE(large) << large.error();
  EXPECT_EQ((*large)["width"], 1200);
  EXPECT_EQ((*large)["height"], 900);
}

TEST_F(PageTest, EveryEmbeddedFileIsServedByteForByteWithItsMediaType) {
  const auto files = page_files();
  // Without this check an empty build folder would let the loop below pass without testing
  // anything.
  ASSERT_TRUE(files.contains("/index.html"));
  for (const auto& [key, bytes] : files) {
    auto served = fetch(key);
    ASSERT_TRUE(served) << key << ": " << served.error();
    EXPECT_EQ(served->status, 200) << key;
    EXPECT_EQ(served->type, media_type_of(key, bytes)) << key;
    // An absent header comes back as null, so comparing the whole object catches a missing header
    // as well as a wrong value.
    EXPECT_EQ(served->framing, json({{"x-frame-options", "DENY"},
                                     {"content-security-policy", "frame-ancestors 'none'"}}))
        << key << ": every answer refuses to be framed";
    // Compared inside EXPECT_TRUE so that a failure prints the two sizes instead of whole file
    // contents.
    EXPECT_TRUE(served->body == bytes) << key << " differs (" << served->body.size()
                                       << " bytes served, " << bytes.size() << " built)";
  }
}

TEST_F(PageTest, AddressesWithoutTheirOwnFileGetThePage) {
  const auto files = page_files();
  const std::string& page = files.at("/index.html");
  std::string script;  // the first script of the build
  for (const auto& [key, bytes] : files) {
    // The map is ordered by key, so the same build yields the same script each time.
    if (key.starts_with("/assets/") && key.ends_with(".js")) {
      script = key;
      break;
    }
  }
  ASSERT_FALSE(script.empty());
  struct Case {
    std::string path;
    std::string expected;
  };
  // "/assets/" has 8 characters, so substr(8) leaves the file name: "/assets/x.js" is requested as
  // "/%61ssets/x.js". The URL parser behind fetch already resolves "..", and "%2e%2e" likewise,
  // before the request leaves the page; "%2f" is not a separator to it, so that path arrives with
  // its escapes intact.
  const Case cases[] = {
      {"/", page},
      {"/home", page},
      {"/home/", page},
      {"/home/settings", page},
      {"/onboard/confirm?x=1", page},
      {"/index", page},  // "/index" + ".html"
      {script + "?v=123", files.at(script)},
      {"/%61ssets/" + script.substr(8), files.at(script)},  // percent-escapes decoded
      {"/%2e%2e/%2e%2e/%2e%2e/etc/passwd", page},           // never a file of the disk
      {"/..%2f..%2f..%2fetc%2fpasswd", page},
      {"/assets/../../../../etc/hostname", page},
  };
  for (const Case& c : cases) {
    auto served = fetch(c.path);
    ASSERT_TRUE(served) << c.path << ": " << served.error();
    EXPECT_EQ(served->status, 200) << c.path;
    EXPECT_TRUE(served->body == c.expected) << c.path << " gave " << served->body.substr(0, 80);
  }
}

}  // namespace
}  // namespace vv::test

namespace vv::test {
namespace {

TEST(PageStorageTest, ThePagesStorageSurvivesARestart) {
  TempDir data;
  const Environment env{{"XDG_DATA_HOME", data.path().string()}};
  {
    // The inner block ends the first session before the second starts, while the data folder,
    // declared outside it, outlives both.
    auto first = LauncherSession::start(env);
    ASSERT_TRUE(first) << first.error();
    ASSERT_TRUE(
        (*first)->driver().execute("localStorage.setItem('playerSkin', 'kept'); return true;"));
  }  // the session ends: the window closes and the program exits
  auto second = LauncherSession::start(env);
  ASSERT_TRUE(second) << second.error();
  auto kept = (*second)->driver().execute("return localStorage.getItem('playerSkin');");
  ASSERT_TRUE(kept) << kept.error();
  // getItem returns null for a key that is not there, so lost storage fails at this comparison,
  // not in the script call.
  EXPECT_EQ(*kept, "kept");
}

}  // namespace
}  // namespace vv::test
