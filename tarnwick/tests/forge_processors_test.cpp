/*
 * Serves a Forge installer built by the test from a local server, merges it into a vanilla
 * version, runs its processors and reads back the files they wrote under the libraries directory.
 * The fixture points the config at a temporary game directory and at that server. Merging has to
 * come first, because the run takes its processors from the merged version and records there which
 * of them succeeded. That record also decides what a second run does.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minecraft/config.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/processors.hpp"
#include "support/download_fixture.hpp"
#include "support/installer_jar.hpp"
#include "support/java_fixture.hpp"
#include "util/path_text.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::read_file;
using testing::Reply;

constexpr std::string_view kVersionJson = R"({
  "id": "1.20.1-forge-47.2.0", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t",
  "mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher", "arguments": {}, "libraries": []
})";

// An installer whose processors come with it in its maven tree, as real installers ship some.
std::string installer_with_processors(std::string_view processors) {
  // The raw string is split so that the caller's text becomes the value of "processors", so it has
  // to be a complete JSON array. With "libraries" empty, the profile offers no other source for
  // the processor jars than the installer itself.
  const std::string profile = R"({
    "data": {
      "BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"},
      "MC_SLIM_SHA": {"client": "'de86b0'", "server": "'9e06bd'"}
    },
    "processors": )" + std::string(processors) +
                              R"(,
    "libraries": []
  })";
  // Each maven/ entry must sit where its coordinate puts it: net.x:probe-helper:1 becomes
  // net/x/probe-helper/1/probe-helper-1.jar. The server patches named in the profile are not
  // packed, so a client run must do without them.
  return testing::installer_jar(
      profile, kVersionJson,
      {{"data/client.lzma", "client patches"},
       {"maven/net/x/probe-processor/1/probe-processor-1.jar",
        read_file(testing::probe_processor_jar())},
       {"maven/net/x/probe-helper/1/probe-helper-1.jar", read_file(testing::probe_helper_jar())}});
}

class ForgeProcessorsTest : public testing::DownloadFixture {
 protected:
  // The Java path is derived from config, so the executable is written after the directory and
  // version are set.
  void SetUp() override {
    config.game_dir = dir.path() / "data";
    config.game_version = "1.20.1";
    config.http_client = client;
    config.endpoints.forge_maven_base = server.url("/maven/");
    testing::write_java_stand_in(java_executable_path(config, ""));
  }

  VersionMeta vanilla() const {
    VersionMeta meta;
    meta.id = "1.20.1";
    meta.main_class = "net.minecraft.client.main.Main";
    return meta;
  }

  fs::path library(std::string_view relative) const {
    return config.game_dir / "libraries" / relative;
  }

  GameConfig config;
  const std::string forge_path = testing::forge_installer_path("1.20.1-47.2.0");
};

TEST_F(ForgeProcessorsTest, MergedProcessorsRunOnceWithTheInstallersData) {
  // Both processors append to the same runs file, so its content shows which ran and how often.
  // The first is limited to the server side; the second names no sides and so applies to the
  // client.
  server.serve(forge_path, Reply::ok(installer_with_processors(R"([
    {"jar": "net.x:probe-processor:1", "classpath": ["net.x:probe-helper:1"], "sides": ["server"],
     "args": ["--append", "[net.x:probe-processor:1:runs@txt]", "server"]},
    {"jar": "net.x:probe-processor:1", "classpath": ["net.x:probe-helper:1"],
     "args": ["--load", "ProbeHelper", "--append", "[net.x:probe-processor:1:runs@txt]", "client",
              "--args", "[net.x:probe-processor:1:args@txt]", "{BINPATCH}", "{MINECRAFT_JAR}", "{SIDE}", "{MC_SLIM_SHA}",
              "{LIBRARY_DIR}", "{MINECRAFT_VERSION}"]}
  ])")));
  auto merged = Forge("47.2.0").merge(config, vanilla(), nullptr);
  ASSERT_TRUE(merged) << merged.error().debug();

  auto ran = run_installer_processors(config, *merged, nullptr);
  ASSERT_TRUE(ran) << ran.error().debug();
  EXPECT_EQ(read_file(library("net/x/probe-processor/1/probe-processor-1-runs.txt")), "client\n");
  const std::string args = read_file(library("net/x/probe-processor/1/probe-processor-1-args.txt"));
  // A data value that is a path in the jar arrives as the path of the extracted file, while the
  // literal 'de86b0' keeps its quotes.
  EXPECT_NE(
      args.find(path_text(library("tarnwick/forge-installer-extracts/1.20.1/"
                                  "forge-installer-extracts-1.20.1-client.lzma")) +
                "\n" + path_text(config.game_dir / "versions/1.20.1-47.2.0/1.20.1-47.2.0.jar") +
                "\nclient\n'de86b0'\n" + path_text(config.game_dir / "libraries") + "\n1.20.1"),
      std::string::npos)
      << args;
  // A processor skipped for its side is not marked as done.
  EXPECT_FALSE(merged->processors->at(0).success);
  EXPECT_TRUE(merged->processors->at(1).success);

  // Done processors are not run again.
  auto again = run_installer_processors(config, *merged, nullptr);
  ASSERT_TRUE(again) << again.error().debug();
  // A second run of the client processor would have appended another line, giving
  // "client\nclient\n".
  EXPECT_EQ(read_file(library("net/x/probe-processor/1/probe-processor-1-runs.txt")), "client\n");
}

}  // namespace
}  // namespace tarnwick
