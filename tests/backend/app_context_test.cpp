// The compiled context and the start-up's setup step, without a window.
#include "lib/startup/app_context.hpp"

#include <gtest/gtest.h>

#include <cstdlib>

#include "http/client.hpp"
#include "http/stall_watch.hpp"
#include "lib/base/settings.hpp"
#include "lib/shell/open_url.hpp"
#include "lib/startup/shared_http_client.hpp"
#include "lib/startup/startup.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"

namespace vv {
namespace {

TEST(AppContextTest, HoldsTheWindowMainTheUpdaterAndThePackage) {
  auto context = build_app_context_on_own_thread();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(context->product_name, "VovivereVU");
  EXPECT_EQ(context->version, "1.0.0");
  ASSERT_EQ(context->windows.size(), 1u);
  const WindowConfig& main = context->windows[0];
  EXPECT_EQ(main.label, "main");
  EXPECT_EQ(main.url, "/index.html");
  EXPECT_EQ(main.title, "VovivereVU Launcher");
  EXPECT_EQ(main.user_agent, "Haldrex Apps");
  EXPECT_EQ(main.width, 1024);
  EXPECT_EQ(main.height, 768);
  // The minimum equals the starting size, so the window can grow from here but not shrink.
  EXPECT_EQ(main.min_width, 1024);
  EXPECT_EQ(main.min_height, 768);
  EXPECT_FALSE(main.decorations);
  EXPECT_TRUE(main.transparent);
  EXPECT_TRUE(main.resizable);
  EXPECT_FALSE(main.incognito);
  // One endpoint, put together from the compiled launcher address and a fixed path; a second
  // endpoint would fail the comparison.
  EXPECT_EQ(context->updater.endpoints,
            std::vector<std::string>{compiled_settings().launcher_url +
                                     "/BrinmoorLauncherV2/config.json"});
  EXPECT_EQ(context->updater.pubkey, compiled_settings().updater_public_key);
  EXPECT_EQ(context->package.name, "VovivereVU");
  EXPECT_EQ(context->package.package_name, "voviverevu");
  EXPECT_EQ(context->package.description, "VovivereVU Launcher");
  // Only asks for a colon somewhere in the text, so the authors may change without touching this
  // test.
  EXPECT_NE(context->package.authors.find(':'), std::string::npos);
}

TEST(AppContextTest, TheDefaultIconIs256By256RgbaOnATransparentBackground) {
  const IconImage icon = build_app_context()->default_icon;
  ASSERT_EQ(icon.width, 256);
  ASSERT_EQ(icon.height, 256);
  // 256 * 256 pixels at 4 bytes each. A shorter buffer would put the reads below out of range,
  // hence the `ASSERT`.
  ASSERT_EQ(icon.rgba.size(), 262'144u);
  const auto alpha = [&](int x, int y) {
    // Pixels lie row by row with alpha as the fourth byte of each. (128, 128) reads byte (32,768 +
    // 128) * 4 + 3 = 131,587, and (255, 255) reads 262,143, the last one.
    return icon.rgba[static_cast<std::size_t>((y * 256 + x) * 4 + 3)];
  };
  EXPECT_EQ(alpha(0, 0), 0);
  EXPECT_EQ(alpha(255, 255), 0);
  EXPECT_EQ(alpha(128, 128), 255);
}

#ifdef VOVIVEREVU_AUTOMATION
TEST(AppContextTest, AFailedConstructionIsReported) {
  setenv("VOVIVEREVU_TEST_CONTEXT_FAILURE", "1", 1);
  auto context = build_app_context_on_own_thread();
  // Unset before the first assertion, since a failing `ASSERT_FALSE` would leave the test with the
  // variable still set for later tests in this process.
  unsetenv("VOVIVEREVU_TEST_CONTEXT_FAILURE");
  ASSERT_FALSE(context);
  EXPECT_FALSE(context.error().empty());
}
#endif

// The shell as the setup step sees it, recording what it is asked for.
class RecordingSetup final : public ShellSetup {
 public:
  App& app() override { return app_; }
  std::expected<void, std::string> add_tray_icon(std::vector<TrayMenuItem> menu,
                                                 TrayMenuHandler handler) override {
    // Stored before the failure check, so menu and handler are kept even when the tray is refused.
    menu_ = std::move(menu);
    handler_ = std::move(handler);
    if (tray_fails) return std::unexpected("no tray");
    return {};
  }

  bool tray_fails = false;
  testing::RecordingApp app_;
  std::vector<TrayMenuItem> menu_;
  TrayMenuHandler handler_;
};

std::vector<std::string> startup_messages() {
  std::vector<std::string> messages;
  // Takes only what was recorded for `log::kMain`, so messages logged elsewhere do not disturb the
  // expected lists.
  for (const auto& record : testing::RecordingLog::get().records_for(log::kMain))
    messages.push_back(record.message);
  return messages;
}

TEST(SetupLauncherTest, BuildsTheTrayMenu) {
  // The recording log is shared between tests, so messages of an earlier one must go first.
  testing::RecordingLog::get().clear();
  RecordingSetup shell;
  ASSERT_TRUE(setup_launcher(shell));
  ASSERT_EQ(shell.menu_.size(), 2u);
  EXPECT_EQ(shell.menu_[0].id, "quit");
  EXPECT_EQ(shell.menu_[0].text, "Close launcher. (Game also closes)");
  EXPECT_EQ(shell.menu_[1].id, "close_game");
  EXPECT_EQ(shell.menu_[1].text, "Close game.");
  EXPECT_TRUE(shell.handler_);
  EXPECT_EQ(startup_messages(),
            (std::vector<std::string>{"Setting up launcher", "Launcher setup complete"}));
}

TEST(SharedHttpClientTest, CarriesTheUserAgentAndWaitsNoLongerThanTheStallLimit) {
  // The timeouts are compared with the constant and not with a number of seconds, so all three
  // have to follow when the stall limit changes.
  const tarnwick::http::ClientOptions options = shared_client_options();
  EXPECT_EQ(options.user_agent, "voviverevu/1.0.0");
  EXPECT_EQ(options.connect_timeout, tarnwick::http::kRequestStallLimit);
  EXPECT_EQ(options.head_timeout, tarnwick::http::kRequestStallLimit);
  EXPECT_EQ(options.idle_timeout, tarnwick::http::kRequestStallLimit);
}

TEST(SetupLauncherTest, ATrayThatCannotBeMadeFailsTheSetup) {
  testing::RecordingLog::get().clear();
  RecordingSetup shell;
  shell.tray_fails = true;
  auto done = setup_launcher(shell);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), "no tray");
  // The second message is absent: setup ends at the tray's error, which it passes on as it came.
  EXPECT_EQ(startup_messages(), std::vector<std::string>{"Setting up launcher"});
}

TEST(OpenUrlTest, OnlyWebMailAndPhoneAddressesAreHandedToTheSystem) {
  // The address with a line break is refused although its scheme is https, so the scheme alone
  // does not decide. The error repeats the address as given, line break included.
  const std::string refused[] = {"file:///etc/passwd",
                                 "javascript:alert(1)",
                                 "voviverevu://localhost/",
                                 "",
                                 "https://example.org/\nsecond",
                                 "not a url",
                                 "steam://run/1"};
  testing::StandInDesktop desktop;
  for (const std::string& url : refused) {
    auto opened = open_with_default_handler(desktop, url);
    ASSERT_FALSE(opened) << url;
    EXPECT_EQ(opened.error(), "Not allowed to open url " + url);
  }
  // The same `desktop` serves both loops. It must be empty here, so the list at the end holds just
  // the three accepted addresses, in the order of the calls.
  EXPECT_TRUE(desktop.opened().empty());
  for (const std::string url : {"https://brinmoor.fr/news", "mailto:contact@brinmoor.fr", "tel:+33100000000"})
    EXPECT_TRUE(open_with_default_handler(desktop, url)) << url;
  EXPECT_EQ(desktop.opened(),
            (std::vector<std::string>{"https://brinmoor.fr/news", "mailto:contact@brinmoor.fr", "tel:+33100000000"}));
}

}  // namespace
}  // namespace vv
