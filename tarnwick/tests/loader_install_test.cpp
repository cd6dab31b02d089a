/*
 * Runs whole installs of a game version with a mod loader against a local mirror and a local
 * loader service, once for each loader given as the parameter. A test publishes a loader profile,
 * points a configuration at both services and installs, which merges the profile into the game's
 * document and stores the result under a combined version name. Later installs and the launch work
 * from that stored document. The number of service requests is checked beside the files, because
 * it tells a merge from a reuse.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"
#include "minecraft/loader/loader_factory.hpp"
#include "support/download_fixture.hpp"
#include "support/java_fixture.hpp"
#include "support/test_loader_service.hpp"
#include "support/test_mirror.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class LoaderInstallTest : public testing::DownloadFixture,
                          public ::testing::WithParamInterface<std::string> {
 protected:
  // Mirror and service share the base fixture's server, which exists by now because base classes
  // are built before members.
  LoaderInstallTest() : mirror(server), service(server, GetParam()) {}

  void SetUp() override {
    // Kept as a member because the expected files are derived from it, and so that a test can
    // alter it and publish it again.
    version = mirror.modern_version("1.20.1");
    mirror.put_version(version);
    mirror.put_runtime("java-runtime-gamma", mirror.standard_runtime("java-runtime-gamma"));
  }

  GameConfig config_with(const std::string& loader_version) const {
    GameConfig config;
    config.game_dir = dir.path() / "data";
    config.game_version = "1.20.1";
    config.http_client = client;
    config.endpoints = mirror.endpoints();
    // Comes after the mirror's endpoints are assigned; the other way round the assignment would
    // overwrite what the service adds.
    service.add_to(config.endpoints);
    config.loader = make_mod_loader(GetParam(), loader_version);
    return config;
  }

  fs::path data() const { return dir.path() / "data"; }

  testing::TestMirror mirror;
  testing::TestLoaderService service;
  testing::MirrorVersion version;
};

TEST_P(LoaderInstallTest, InstallsTheMergedVersionOnceUnderItsOwnName) {
  const auto published = service.publish("1.20.1", "0.16.9");
  const GameConfig config = config_with("0.16.9");
  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();
  EXPECT_EQ(service.request_count(), 3u);

  // The vanilla files, the client under the merged name, the loader's libraries in place of the
  // game's LWJGL.
  testing::ExpectedFiles expected = version.files;
  // The client jar has the same bytes but another place: game version and loader version joined by
  // a hyphen, 1.20.1-0.16.9. The plain version's folder must not appear at all.
  expected.erase("versions/1.20.1/1.20.1.jar");
  expected["versions/1.20.1-0.16.9/1.20.1-0.16.9.jar"] =
      version.files.at("versions/1.20.1/1.20.1.jar");
  // The loader's profile brings LWJGL 3.4.0, so the game's 3.3.1 files are neither expected nor
  // downloaded.
  std::erase_if(expected, [](const auto& entry) {
    return entry.first.starts_with("libraries/org/lwjgl/lwjgl/3.3.1/");
  });
  expected.insert(published.files.begin(), published.files.end());
  EXPECT_THAT(testing::differing_files(data(), expected), IsEmpty());
  EXPECT_FALSE(fs::exists(data() / "libraries/org/lwjgl/lwjgl/3.3.1"));
  EXPECT_FALSE(fs::exists(data() / "versions/1.20.1"));

  auto stored = read_json_file<VersionMeta>(data() / "versions/1.20.1-0.16.9/1.20.1-0.16.9.json");
  ASSERT_TRUE(stored) << stored.error().debug();
  // The document keeps the game's own id; only its folder and file carry the combined name.
  EXPECT_EQ(stored->id, "1.20.1");
  EXPECT_EQ(stored->main_class, service.main_class());
  ASSERT_TRUE(stored->arguments);
  // The loader's arguments are appended to the game's, so its last one is also the last of the
  // merged list.
  EXPECT_EQ(stored->arguments->jvm.back(), published.profile.arguments.jvm->back());
  EXPECT_EQ(stored->arguments->game.back(), published.profile.arguments.game->back());
  ASSERT_GE(stored->libraries.size(), 3u);
  EXPECT_EQ(stored->libraries.back().name, "org.lwjgl:lwjgl:3.4.0");

  // The stored document is used from now on: the service is not asked again.
  server.clear_requests();
  auto again = install_game(config, nullptr, options);
  ASSERT_TRUE(again) << again.error().debug();
  // Zero requests with the same configuration mean that the merge was skipped.
  EXPECT_EQ(service.request_count(), 0u);
  EXPECT_THAT(testing::differing_files(data(), expected), IsEmpty());
}

TEST_P(LoaderInstallTest, ADamagedMergedDocumentGoesBackThroughTheMerge) {
  service.publish("1.20.1", "0.16.9");
  const GameConfig config = config_with("0.16.9");
  ASSERT_TRUE(install_game(config, nullptr, options));
  const fs::path stored = data() / "versions/1.20.1-0.16.9/1.20.1-0.16.9.json";
  const std::string good = testing::read_file(stored);

  // Half of a JSON document can't be parsed, so the stored file is unusable though it still
  // exists.
  fs::resize_file(stored, good.size() / 2);
  server.clear_requests();
  auto again = install_game(config, nullptr, options);
  ASSERT_TRUE(again) << again.error().debug();
  // Three requests, as many as a first install makes, show that the merge ran in full. The bytes
  // compared next also require its output to be the same each time.
  EXPECT_EQ(service.request_count(), 3u);
  EXPECT_EQ(testing::read_file(stored), good);
}

TEST_P(LoaderInstallTest, LoaderErrorEndsTheInstallWithoutADocument) {
  service.publish("1.20.1", "0.16.9");
  // Asks for a version other than the published one, so the service answers but does not know it.
  const GameConfig config = config_with("0.16.10");
  auto installed = install_game(config, nullptr, options);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(), GetParam() == "fabric" ? "Unknown Fabric Loader version"
                                                                : "Unknown Quilt Loader version");
  EXPECT_FALSE(fs::exists(data() / "versions/1.20.1-0.16.10/1.20.1-0.16.10.json"));
  // One request fewer than a successful merge. With no document left behind, a later install can't
  // take this version as already merged.
  EXPECT_EQ(service.request_count(), 2u);
}

TEST_P(LoaderInstallTest, MergedVersionLaunchesWithTheLoadersMainClassAndArguments) {
  // The jar is exchanged before the install and the version published again, so that the mirror
  // offers the probe game as the client.
  mirror.set_client_jar(version, testing::read_file(testing::probe_game_jar()));
  mirror.put_version(version);
  service.publish("1.20.1", "0.16.9", "ProbeGame");
  GameConfig config = config_with("0.16.9");
  config.authentication.value = OfflineAccount{"Steve", std::nullopt};
  config.custom_java_args = {"-Dprobe.mode=args"};
  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();

  Emitter emitter;
  testing::EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch_game(config, &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  // The loader's argument, such as "--fabricTest", follows the game's own two. Without a profile
  // folder the game runs in the data folder itself.
  EXPECT_THAT(console.wait_for(4),
              ElementsAre(ConsoleLine{"arg:--username"}, ConsoleLine{"arg:Steve"},
                          ConsoleLine{"arg:--" + GetParam() + "Test"},
                          ConsoleLine{"cwd:" + config.game_dir.string()}));
}

// The parameter itself becomes the test name's suffix, so a new value may hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(FabricAndQuilt, LoaderInstallTest, ::testing::Values("fabric", "quilt"),
                         [](const auto& param_info) { return param_info.param; });

}  // namespace
}  // namespace tarnwick
