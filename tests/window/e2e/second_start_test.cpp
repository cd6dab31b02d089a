// A second start of the program hands over to the running one and ends.
#include <gtest/gtest.h>

#include <thread>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

TEST(SecondStart, EndsWithZeroAndTheFirstInstanceRecordsIt) {
  auto started = LauncherSession::start();
  ASSERT_TRUE(started) << started.error();
  LauncherSession& first = **started;

  // The same data and runtime folders as the first (the session's environment is this process's).
  RunningProgram second(launcher_binary(), {"--some", "argument"}, {});
  ASSERT_EQ(second.wait(30s), std::optional<int>(0)) << second.error();

  const std::string record = "Another instance of the launcher is already running.";
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (read_file(first.log_file()).find(record) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(100ms);
  }
  EXPECT_NE(read_file(first.log_file()).find("[redovuravi_zez][INFO] " + record), std::string::npos)
      << read_file(first.log_file());
  // The first one still serves its page.
  auto answer = first.invoke("automation_echo", {{"still", "here"}});
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, json({{"resolved", {{"still", "here"}}}}));
}

}  // namespace
}  // namespace vv::test
