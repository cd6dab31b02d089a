// The platform plugins through the real window, under the compiled permission table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "window/support/launcher_session.hpp"

namespace vv::test {
namespace {

// Sends plugin commands from the page of a running launcher and checks the answers, both for
// commands that are admitted and for those that are refused. Each test starts its own session in
// SetUp. An answer is an object holding either "resolved" or "rejected"; the resolved helper
// unwraps the first kind and records a failure for the second, while the refusal test calls invoke
// directly to compare the whole object.
class PluginCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto started = LauncherSession::start();
    ASSERT_TRUE(started) << started.error();
    launcher = std::move(*started);
  }

  json resolved(const std::string& command, const json& args = json::object()) {
    auto outcome = launcher->invoke(command, args);
    EXPECT_TRUE(outcome) << outcome.error();
    // ASSERT macros cannot be used in a function that returns a value, so the failure is recorded
    // with EXPECT and this return keeps the empty outcome from being dereferenced.
    if (!outcome) return nullptr;
    EXPECT_TRUE(outcome->contains("resolved")) << command << ": " << outcome->dump();
    // A rejected command yields null here, but the check above has already failed the test, so a
    // refusal cannot pass for a command whose expected result is null.
    return outcome->value("resolved", json());
  }

  std::unique_ptr<LauncherSession> launcher;
};

TEST_F(PluginCommandsTest, AdmittedCommandsAnswer) {
  EXPECT_EQ(resolved("app.name"), "VovivereVU");
  EXPECT_EQ(resolved("app.version"), "1.0.0");
  EXPECT_EQ(resolved("os.platform"), "linux");
  EXPECT_EQ(resolved("window.is_fullscreen"), false);
  EXPECT_TRUE(resolved("window.is_maximized").is_boolean());
  EXPECT_EQ(resolved("event.listen", {{"event", "progress"}}), nullptr);
  // The default of 0 makes a missing "total" fail the comparison.
  EXPECT_GT(resolved("sysinfo.memory").value("total", 0ull), 0ull);
  EXPECT_TRUE(resolved("path.resolve_directory", {{"directory", "appData"}})
                  .get<std::string>()
                  .ends_with(kIdentifier));
  EXPECT_EQ(resolved("log.write", {{"level", "info"}, {"message", "from the page\nsecond line"}}),
            nullptr);

  const json loaded = resolved("store.load", {{"path", "storage.json"}, {"autoSave", false}});
  // The rid identifies the loaded store in the set, get and save calls below, so the test stops
  // here if there is none.
  ASSERT_TRUE(loaded["rid"].is_number());
  const json rid = loaded["rid"];
  EXPECT_EQ(resolved("store.set", {{"rid", rid}, {"key", "options"}, {"value", {{"ram", 6}}}}),
            nullptr);
  // The extra parentheses keep the preprocessor from splitting the braced value at its commas into
  // further macro arguments.
  EXPECT_EQ(resolved("store.get", {{"rid", rid}, {"key", "options"}}),
            (json{{"exists", true}, {"value", {{"ram", 6}}}}));
  EXPECT_EQ(resolved("store.save", {{"rid", rid}}), nullptr);
  const std::string data = resolved("path.resolve_directory", {{"directory", "appData"}});
  std::ifstream file(std::filesystem::path(data) / "storage.json");
  ASSERT_TRUE(file) << data;
  // The page keeps its own keys in the same store, saved whenever its start-up gets to them.
  const json saved = json::parse(file);
  EXPECT_EQ(saved.value("options", json()), (json{{"ram", 6}})) << saved.dump();
}

// The virtual display of scripts/with-desktop: one screen of 1600x1200, the window on it.
TEST_F(PluginCommandsTest, TheDisplaysMonitorsAnswer) {
  const json monitors = resolved("window.available_monitors");
  // Fatal, because the checks below index the first monitor.
  ASSERT_EQ(monitors.size(), 1u) << monitors.dump();
  EXPECT_EQ(monitors[0]["size"], (json{{"width", 1600}, {"height", 1200}}));
  EXPECT_EQ(monitors[0]["scaleFactor"], 1);
  EXPECT_EQ(resolved("window.current_monitor"), monitors[0]);
  EXPECT_EQ(resolved("window.monitor_from_point", {{"x", 10}, {"y", 10}}), monitors[0]);
  // The test never places the pointer, so only the presence of a coordinate is checked, not its
  // value.
  EXPECT_TRUE(resolved("window.cursor_position").contains("x"));
}

TEST_F(PluginCommandsTest, RefusalsReachThePageAsPlainStrings) {
  const std::vector<std::pair<std::string, json>> cases{
      {"process.exit", json::object()},
      {"window.hide", json::object()},
      {"window.set_size", json::object()},
      {"http.fetch", {{"url", "https://evil.example/"}}},
      {"fs.read_file", {{"path", "/etc/passwd"}}},
      {"opener.open_url", {{"url", "file:///etc/passwd"}}},
      {"menu.new", json::object()},
  };
  // Matched to the cases by index, so both lists must keep the same order and length: entry 3,
  // http.fetch, belongs to the "url not allowed" text. Some refusals name only the command, others
  // the argument that was turned down.
  const std::vector<std::string> refusals{
      "Command process.exit not allowed by ACL",
      "Command window.hide not allowed by ACL",
      "Command window.set_size not allowed by ACL",
      "url not allowed on the configured scope: https://evil.example/",
      "forbidden path: /etc/passwd",
      "Not allowed to open url file:///etc/passwd",
      "menu.new is not available on this platform",
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    auto outcome = launcher->invoke(cases[i].first, cases[i].second);
    // A refused command is still a successful outcome carrying "rejected"; this stops only when
    // the call itself failed.
    ASSERT_TRUE(outcome) << outcome.error();
    EXPECT_EQ(*outcome, json({{"rejected", refusals[i]}, {"type", "string"}})) << cases[i].first;
  }
}

}  // namespace
}  // namespace vv::test
