/*
 * Starts the launch_probe tool as a child process against a loopback server and checks its exit
 * code and its standard output line by line. run() writes the request to a file, passes the
 * server's addresses on the command line and splits the output into lines for the tests to
 * compare. What the game does is set with put_game, which has to come before run(). The tests
 * expect exit code 0 for an answered launch, 1 for a refused request and 2 for a usage error.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "support/launch_fixture.hpp"
#include "util/child_process.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::StartsWith;

// Compared as a whole line, so the order and spacing of the payload's keys count as much as its
// texts.
const std::string kCrashLine =
    R"(event crash {"title":"Game crashed!","message":"It seems like your game just crashed. Please try again or check the crash reports log for more information."})";

struct ProbeRun {
  int exit_code = 0;
  std::vector<std::string> lines;
  std::string errors;
};

class LaunchProbeTest : public ::testing::Test {
 protected:
  LaunchProbeTest() : game(server, dir.path()), launcher(server, "survie") {
    launcher.put("config/options.txt", "fov:90");
  }

  // The extra arguments replace the default, so a test that passes {} runs without --wait. A tool
  // that ends with a nonzero code still gives a ProbeRun; an error from run_capturing itself
  // throws.
  ProbeRun run(const Json& cfg, std::vector<std::string> extra = {"--wait"}) {
    const fs::path request = dir.path() / "request.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the child reads it.
    std::ofstream(request) << Json::object({{"cfg", cfg}}).dump();
    const auto endpoints = game.endpoints();
    // Straight to the loopback server, whatever the environment's proxy.
    std::vector<std::string> arguments = {
        "-u", "http_proxy", "-u", "HTTP_PROXY", "-u", "all_proxy", "-u", "ALL_PROXY",
        (fs::path(VOVIVEREVU_TOOLS_DIR) / "launch_probe").string(), "--request", request.string(),
        "--launcher-url", launcher.base(), "--manifest-url", endpoints.version_manifest_url,
        "--runtime-index-url", endpoints.java_runtime_list_url, "--assets-base", endpoints.asset_objects_base,
        "--platform", "linux"};
    // env reads its own options first, then the program, then that program's arguments, so the
    // extras go at the end to reach the probe.
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    auto ran = tarnwick::run_capturing({.program = "/usr/bin/env", .arguments = arguments});
    if (!ran) throw std::runtime_error(ran.error().debug());
    ProbeRun result{ran->exit_code, {}, ran->error};
    std::istringstream output(ran->output);
    for (std::string line; std::getline(output, line);) result.lines.push_back(line);
    return result;
  }
  Json request() const { return testing::launch_request(dir.path() / "data"); }

  // server and dir are declared first because game and launcher are built from them.
  tarnwick::testing::TestServer server;
  tarnwick::testing::TempDir dir;
  testing::GameMirror game;
  testing::LauncherServer launcher;
};

TEST_F(LaunchProbeTest, ReportsTheLaunchTheGamesEndAndLastTheAnswer) {
  struct Case {
    const char* name;
    std::vector<std::string> jvm_options;
    const char* after;
    std::vector<std::string> ending;  // the lines after the progress events
  };
  const Case cases[] = {
      {"minimize, game ends with 0", {"-Dprobe.mode=silent"}, "minimize",
       {"window hide", "window show", "window focus", "answer null"}},
      {"keep, game ends with 1", {"-Dprobe.mode=silent", "-Dprobe.exit=1"}, "keep",
       {kCrashLine, "window show", "window focus", "answer null"}},
  };
  for (const auto& c : cases) {
    // Without this the second case would meet the files the first one installed.
    fs::remove_all(dir.path() / "data");
    game.put_game(c.jvm_options);
    Json cfg = request();
    cfg["after"] = c.after;
    const ProbeRun ran = run(cfg);
    EXPECT_EQ(ran.exit_code, 0) << c.name << "\n" << ran.errors;
    // Keeps the iterator arithmetic below in range and asks for at least one progress line: an
    // ending of four lines needs five or more in all.
    ASSERT_GT(ran.lines.size(), c.ending.size()) << c.name;
    const std::vector<std::string> progress(ran.lines.begin(), ran.lines.end() - static_cast<long>(c.ending.size()));
    for (const auto& line : progress) EXPECT_THAT(line, StartsWith("event progress {\"current\":")) << c.name;
    EXPECT_THAT(progress, Contains(::testing::HasSubstr(R"("fileType":"Custom"})"))) << c.name;
    EXPECT_THAT(std::vector(ran.lines.end() - static_cast<long>(c.ending.size()), ran.lines.end()),
                ElementsAreArray(c.ending))
        << c.name;
    // The log's records stay off the report.
    EXPECT_THAT(ran.errors, ::testing::HasSubstr("[redovuravi_zez::commands][INFO] Game launched")) << c.name;
  }
}

TEST_F(LaunchProbeTest, ARefusalIsTheOnlyLine) {
  Json cfg = request();
  cfg["minecraft"]["version"] = "1";
  const ProbeRun refused = run(cfg);
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_THAT(refused.lines, ElementsAre(R"(refused "Invalid minecraft version format")"));

  // The bad version is still in cfg, so this also shows that the request is read as a whole before
  // its values are checked.
  cfg.erase("title");
  const ProbeRun unreadable = run(cfg);
  EXPECT_EQ(unreadable.exit_code, 1);
  EXPECT_THAT(unreadable.lines, ElementsAre(R"(refused "invalid args `cfg` for command `launch`: missing field `title`")"));
  // Counts for both runs: neither refusal sent a request.
  EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(LaunchProbeTest, CloseIsReportedAsAnExitRequest) {
  game.put_game({"-Dprobe.mode=silent"});
  Json cfg = request();
  cfg["after"] = "close";
  const ProbeRun ran = run(cfg, {});
  EXPECT_EQ(ran.exit_code, 0) << ran.errors;
  // The silent game may end before the answer: supervision's window requests can come between.
  const auto exit_request = std::find(ran.lines.begin(), ran.lines.end(), "exit 1");
  ASSERT_NE(exit_request, ran.lines.end()) << ::testing::PrintToString(ran.lines);
  EXPECT_EQ(std::count(ran.lines.begin(), ran.lines.end(), "exit 1"), 1);
  EXPECT_EQ(ran.lines.back(), "answer null");
}

TEST_F(LaunchProbeTest, UsageErrorsExitWithTwo) {
  // The first element names its type because the braced lists after it cannot be deduced on their
  // own.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"--request"}, {"--wait"}, {"--request", "x", "--platform", "beos"},
        {"--request", "x", "--bogus"}, {"--request", (dir.path() / "missing.json").string()}}) {
    // Started without run(), which would always supply a request file and the addresses.
    auto ran = tarnwick::run_capturing(
        {.program = fs::path(VOVIVEREVU_TOOLS_DIR) / "launch_probe", .arguments = arguments});
    ASSERT_TRUE(ran);
    EXPECT_EQ(ran->exit_code, 2) << ::testing::PrintToString(arguments);
    EXPECT_EQ(ran->output, "") << ::testing::PrintToString(arguments);
  }
}

}  // namespace
}  // namespace vv
