#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"
#include "support/download_fixture.hpp"
#include "support/java_fixture.hpp"
#include "support/test_mirror.hpp"
#include "util/child_process.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::EventLog;

// The mirror serves a current version whose client is the probe game, and its runtime (whose
// bin/java runs the system's Java).
class InstallLaunchTest : public testing::DownloadFixture {
 protected:
  InstallLaunchTest() : mirror(server, Platform::linux()) {
    auto version = mirror.modern_version("1.20.1");
    version.meta.main_class = "ProbeGame";
    mirror.set_client_jar(version, testing::read_file(testing::probe_game_jar()));
    mirror.put_version(version);
    mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
  }

  testing::TestMirror mirror;
};

TEST_F(InstallLaunchTest, AnInstalledVersionLaunches) {
  GameConfig config;
  config.game_dir = dir.path() / "data";
  config.game_version = "1.20.1";
  config.authentication.value = OfflineAccount{"Steve", std::nullopt};
  config.custom_java_args = {"-Dprobe.mode=args", "-Dprobe.exit=4"};
  config.platform = Platform::linux();
  config.http_client = client;
  config.endpoints = mirror.endpoints();
  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().display();

  Emitter emitter;
  EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch_game(config, &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 4);
  EXPECT_THAT(console.wait_for(3), ElementsAre(ConsoleLine{"arg:--username"}, ConsoleLine{"arg:Steve"},
                                               ConsoleLine{"cwd:" + config.game_dir.string()}));
}

TEST_F(InstallLaunchTest, TheProbeInstallsLaunchesAndReportsTheGame) {
  const Endpoints endpoints = mirror.endpoints();
  const auto profile = dir.path() / "profiles" / "main";
  // Straight to the loopback server, whatever the environment's proxy.
  auto ran = run_capturing(ChildSpec{
      .program = "/usr/bin/env",
      .arguments = {"-u", "http_proxy", "-u", "HTTP_PROXY", "-u", "all_proxy", "-u", "ALL_PROXY",
                    (fs::path(TARNWICK_TOOLS_DIR) / "install_probe").string(), "--data-dir",
                    (dir.path() / "data").string(), "--version", "1.20.1", "--platform", "linux", "--manifest-url",
                    endpoints.version_manifest_url, "--runtime-index-url", endpoints.java_runtime_list_url,
                    "--assets-base", endpoints.asset_objects_base, "--launch", "Alex", "--memory-mb", "256",
                    "--profile-dir", profile.string()},
  });
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(ran->exit_code, 0) << ran->error;
  std::vector<std::string> lines;
  std::istringstream output(ran->output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_THAT(lines, Contains("ok"));
  EXPECT_THAT(std::vector(lines.end() - 4, lines.end()),
              ElementsAre("console: arg:--username", "console: arg:Alex", "console: cwd:" + profile.string(),
                          "exit: 0"));
}

}  // namespace
}  // namespace tarnwick
