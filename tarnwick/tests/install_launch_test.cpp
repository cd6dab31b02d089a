/*
 * Installs game versions from a mirror on the test server and launches them, checking the files on
 * disk, the command line and what the game prints. The fixture publishes a version and its
 * runtime; a test adjusts or adds versions, calls install_game and then launch_game with the same
 * configuration, because launching uses what installing put under the game directory. The client
 * jar is a probe that reports its arguments and working folder as console lines, which an EventLog
 * collects through the emitter. The last test covers the same path through the install_probe
 * program instead of direct calls.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"
#include "support/download_fixture.hpp"
#include "support/java_fixture.hpp"
#include "support/test_mirror.hpp"
#include "util/child_process.hpp"
#include "util/json_file.hpp"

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
  // The version's main class and jar are set before put_version, so that what is published already
  // describes the probe game. Only java-runtime-gamma is published here; a test whose version
  // needs another runtime has to add it.
  InstallLaunchTest() : mirror(server, Platform::linux()) {
    auto version = mirror.modern_version("1.20.1");
    version.meta.main_class = "ProbeGame";
    mirror.set_client_jar(version, testing::read_file(testing::probe_game_jar()));
    mirror.put_version(version);
    mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
  }

  // Leaves out -Dprobe.exit, so a game started from this configuration is expected to end with 0.
  // The game directory lies under the test's own folder, and callers can still change the result,
  // for example to set a profile folder.
  GameConfig config_for(const std::string& version) const {
    GameConfig config;
    config.game_dir = dir.path() / "data";
    config.game_version = version;
    config.authentication.value = OfflineAccount{"Steve", std::nullopt};
    config.custom_java_args = {"-Dprobe.mode=args"};
    config.platform = Platform::linux();
    config.http_client = client;
    config.endpoints = mirror.endpoints();
    return config;
  }

  // A version of the mirror whose client is the probe game.
  testing::MirrorVersion probe_version(testing::MirrorVersion version) {
    version.meta.main_class = "ProbeGame";
    mirror.set_client_jar(version, testing::read_file(testing::probe_game_jar()));
    return version;
  }

  // Built from the server of the base class, which is constructed before this member and destroyed
  // after it.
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
  // Subscribed before the launch, so that no early console line is missed.
  EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch_game(config, &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  // The 4 asked for with -Dprobe.exit=4. A value other than 0 shows that the game's own exit code
  // is passed on.
  EXPECT_EQ(game->wait(), 4);
  EXPECT_THAT(console.wait_for(3), ElementsAre(ConsoleLine{"arg:--username"}, ConsoleLine{"arg:Steve"},
                                               ConsoleLine{"cwd:" + config.game_dir.string()}));
}

// The publisher's logging configuration comes with the version's files, checked and repaired like
// them, and the game's JVM is pointed at it.
TEST_F(InstallLaunchTest, TheLoggingConfigurationIsInstalledAndHandedToTheGame) {
  auto version = probe_version(mirror.modern_version("1.12.2"));
  // Served first, because the checksum, size and address it returns go into the logging entry of
  // the version below.
  const File xml = mirror.serve_file("/log_configs/client-1.12.xml", "<Configuration status=\"WARN\"/>\n");
  version.meta.logging =
      Logging{LoggingClient{"-Dlog4j.configurationFile=${path}",
                            AssetIndex{"client-1.12.xml", xml.sha1, xml.size, std::nullopt, xml.url}, "log4j2-xml"}};
  mirror.put_version(version);
  const GameConfig config = config_for("1.12.2");
  const fs::path file = config.game_dir / "assets/log_configs/client-1.12.xml";

  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();
  EXPECT_EQ(testing::read_file(file), "<Configuration status=\"WARN\"/>\n");
  auto stored = read_json_file<VersionMeta>(version_json_path(config));
  ASSERT_TRUE(stored) << stored.error().debug();
  EXPECT_EQ(stored->logging, version.meta.logging);

  {
    // Replaces the installed file with other content, so that it no longer matches the published
    // checksum. The temporary stream is closed at the end of the statement, which puts the text on
    // disk before the next install reads it.
    std::ofstream(file, std::ios::trunc) << "<Configuration><Appenders/></Configuration>";
  }
  // Forgets the download of the first install, so the count of 1 below belongs to the repair
  // alone.
  server.clear_requests();
  auto repaired = install_game(config, nullptr, options);
  ASSERT_TRUE(repaired) << repaired.error().debug();
  EXPECT_EQ(server.count("/log_configs/client-1.12.xml"), 1u);
  EXPECT_EQ(testing::read_file(file), "<Configuration status=\"WARN\"/>\n");

  const fs::path record = dir.path() / "record";
  fs::create_directories(record);
  testing::write_java_stand_in(java_executable_path(config, "java-runtime-gamma"), record);
  auto game = launch_game(config);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  // The ${path} in the published argument has become the full path of the installed file. It
  // stands after the class path and before the custom arguments, and the main class follows them
  // all. The class path itself may be anything here.
  EXPECT_THAT(testing::recorded_arguments(record),
              ElementsAre("-Xmx2G", "-cp", ::testing::_, "-Dlog4j.configurationFile=" + file.string(),
                          "-Dprobe.mode=args", "ProbeGame", "--username", "Steve"));
}

// The copies of a map-to-resources index land in the working folder's `resources`, and the game
// is told that folder.
TEST_F(InstallLaunchTest, AResourcesVersionIsToldWhereItsCopiesAre) {
  auto version = probe_version(mirror.legacy_version("1.5.2"));
  // Replaces the game's arguments with the two folder placeholders, so the console output shows
  // what each was expanded to.
  version.meta.minecraft_arguments = "--gameDir ${game_directory} --assetsDir ${game_assets}";
  AssetIndexFile index;
  index.map_to_resources = true;
  index.objects["sound/step/grass1.ogg"] = mirror.serve_asset_object("grass step");
  version.meta.asset_index = mirror.put_asset_index("pre-1.6", index);
  mirror.put_version(version);
  // This version runs on jre-legacy, which the fixture's constructor does not publish.
  mirror.put_runtime("jre-legacy", mirror.standard_runtime("jre-legacy"));
  GameConfig config = config_for("1.5.2");
  // The name and the parent folder together give profiles/old under the game directory, which
  // becomes the working folder.
  config.profile_dir = ProfileDir{"old", config.game_dir / "profiles"};
  const fs::path profile = config.game_dir / "profiles/old";

  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();
  EXPECT_EQ(testing::read_file(profile / "resources/sound/step/grass1.ogg"), "grass step");
  // With a profile folder set, the copies belong there alone: neither the game directory itself
  // nor assets/virtual may receive any.
  EXPECT_FALSE(fs::exists(config.game_dir / "resources"));
  EXPECT_FALSE(fs::exists(config.game_dir / "assets/virtual"));

  Emitter emitter;
  EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch_game(config, &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  // ${game_directory} becomes the profile folder and ${game_assets} its resources folder, the one
  // where the copy was found above.
  EXPECT_THAT(console.wait_for(5),
              ElementsAre(ConsoleLine{"arg:--gameDir"}, ConsoleLine{"arg:" + profile.string()},
                          ConsoleLine{"arg:--assetsDir"}, ConsoleLine{"arg:" + (profile / "resources").string()},
                          ConsoleLine{"cwd:" + profile.string()}));
}

TEST_F(InstallLaunchTest, TheProbeInstallsLaunchesAndReportsTheGame) {
  // The probe is a separate process, so the mirror's addresses have to reach it as command line
  // options.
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
  // Whether the program could be run at all is one question and its exit code another, so they are
  // checked separately.
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(ran->exit_code, 0) << ran->error;
  std::vector<std::string> lines;
  std::istringstream output(ran->output);
  for (std::string line; std::getline(output, line);) lines.push_back(line);
  // Four closing lines and at least the "ok" before them. The check also keeps end() - 4 below
  // inside the vector.
  ASSERT_GE(lines.size(), 5u);
  EXPECT_THAT(lines, Contains("ok"));
  // Only the last four lines are compared in order; the number and content of the lines before
  // them are left open, apart from the "ok".
  EXPECT_THAT(std::vector(lines.end() - 4, lines.end()),
              ElementsAre("console: arg:--username", "console: arg:Alex", "console: cwd:" + profile.string(),
                          "exit: 0"));
}

}  // namespace
}  // namespace tarnwick
