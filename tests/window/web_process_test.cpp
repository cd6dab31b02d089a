// The page's web process killed as the system's out-of-memory killer would: the launcher loads its
// page again, and stops doing so when the process keeps dying. WebDriver ends its session when
// the page's process dies, so the page's return is read from the log: the page records "Mounting
// root component" through the bridge each time its start-up sequence runs.
#include <gtest/gtest.h>
#include <signal.h>

#include <iostream>
#include <thread>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

const std::string kEndedRecord = "The page's web process ended (it crashed); loading the page again";
const std::string kGaveUpRecord =
    "The page's web process ended 4 times within 5 minutes; the page is not loaded again";
const std::string kPageStarted = "[webview][INFO] Mounting root component";

std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

class WebProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LauncherSession::start();
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
    ASSERT_TRUE(wait_for_records(kPageStarted, 1));
  }

  std::string log() const { return read_file(launcher->log_file()); }

  // Waits until the log holds `count` records with `text`.
  ::testing::AssertionResult wait_for_records(const std::string& text, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (count_of(log(), text) < count) {
      if (std::chrono::steady_clock::now() >= deadline)
        return ::testing::AssertionFailure() << "fewer than " << count << " \"" << text << "\":\n" << log();
      std::this_thread::sleep_for(100ms);
    }
    return ::testing::AssertionSuccess();
  }

  // Kills the window's web processes at once; how many there were.
  std::size_t kill_web_processes() {
    const auto processes = descendant_processes("WebKitWebProcess");
    for (const pid_t pid : processes) ::kill(pid, SIGKILL);
    return processes.size();
  }

  // Kills the page's web process and waits until the page has started once more.
  void kill_and_see_the_page_back(std::size_t restart) {
    ASSERT_GT(kill_web_processes(), 0u);
    ASSERT_TRUE(wait_for_records(kEndedRecord, restart));
    ASSERT_TRUE(wait_for_records(kPageStarted, restart + 1));
  }

  // A look at the whole virtual screen, a moment after the last step (WebDriver has no session
  // left to take one).
  void screenshot(const std::string& name) {
    std::this_thread::sleep_for(2s);
    const auto file = test_output_dir() / name;
    command_output({"/usr/bin/import", "-window", "root", file.string()});
    std::cout << "screenshot: " << file.string() << "\n";
  }

  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(WebProcessTest, APageWhoseWebProcessDiesIsLoadedAgain) {
  kill_and_see_the_page_back(1);
  screenshot("web-process-restarted.png");
}

TEST_F(WebProcessTest, AWebProcessThatKeepsDyingIsNotStartedForEver) {
  for (std::size_t restart = 1; restart <= 3; ++restart) {
    SCOPED_TRACE("restart " + std::to_string(restart));
    kill_and_see_the_page_back(restart);
    if (HasFatalFailure()) return;
  }
  ASSERT_GT(kill_web_processes(), 0u);
  ASSERT_TRUE(wait_for_records(kGaveUpRecord, 1));
  EXPECT_EQ(descendant_processes("WebKitWebProcess").size(), 0u) << "a web process was started";
  EXPECT_EQ(count_of(log(), kEndedRecord), 3u) << log();
  EXPECT_EQ(count_of(log(), kPageStarted), 4u) << log();
  screenshot("web-process-gave-up.png");
}

}  // namespace
}  // namespace vv::test
