/*
 * Runs install_game from end to end against a local mirror that serves a vanilla 1.20.1, its Java
 * runtime and an installer archive built by the test. An install merges the installer's profiles
 * into the vanilla document, stores the result under versions/, fetches the libraries and runs the
 * processors. The tests then look at the files on disk and at the requests the server counted,
 * often after a second install, which must reuse what the first one stored. One test goes on to
 * launch the merged version.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "minecraft/config.hpp"
#include "minecraft/install.hpp"
#include "minecraft/launch.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/loader/neoforge.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/download_fixture.hpp"
#include "support/installer_jar.hpp"
#include "support/java_fixture.hpp"
#include "support/small_disk.hpp"
#include "support/test_mirror.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::IsEmpty;
using testing::read_file;
using testing::Reply;

// "downloads": {"artifact": ...} of a file the mirror serves, at its maven path.
std::string downloads_of(const File& file, const std::string& maven_path) {
  // The values are pasted in without JSON escaping, so paths and addresses must hold no quotes or
  // backslashes. The result is a complete object; the caller closes the library entry around it.
  return R"({"artifact": {"path": ")" + maven_path + R"(", "url": ")" + file.url +
         R"(", "sha1": ")" + file.sha1 + R"(", "size": )" + std::to_string(file.size) + "}}";
}

class ForgeInstallTest : public testing::DownloadFixture {
 protected:
  // The server belongs to the base fixture and so exists before the mirror that is built on it.
  // The runtime is published under the component the version document names, because that is the
  // one an install of this version looks for.
  ForgeInstallTest() : mirror(server) {
    version = mirror.modern_version("1.20.1");
    mirror.put_version(version);
    const std::string& component = version.meta.java_version->component;
    mirror.put_runtime(component, mirror.standard_runtime(component));
  }

  // Takes over the loader, so each config needs a loader of its own. Both maven bases are set,
  // which lets one helper serve Forge and NeoForge. With no version name given, the game version
  // and the loader version together name the install, for example 1.20.1-47.2.0.
  GameConfig config_with(std::unique_ptr<ModLoader> loader) const {
    GameConfig config;
    config.game_dir = dir.path() / "data";
    config.game_version = "1.20.1";
    config.http_client = client;
    config.endpoints = mirror.endpoints();
    config.endpoints.forge_maven_base = server.url("/maven/");
    config.endpoints.neoforge_maven_base = server.url("/releases/");
    config.loader = std::move(loader);
    return config;
  }

  // An installer whose loader library and installer library come from the mirror.
  std::string installer(std::string_view processors = "null") {
    // Building the archive also publishes these two jars on the mirror, so the addresses, hashes
    // and sizes written into the profiles match what the server will send.
    const File loader_jar = mirror.serve_maven_library("net.x:loader:1", "loader classes");
    const File tool_jar = mirror.serve_maven_library("net.x:installer-tool:1", "installer tool");
    const std::string version_json = R"({
      "id": "1.20.1-forge-47.2.0", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t",
      "mainClass": "net.x.Loader", "arguments": {"game": ["--launchTarget", "forgeclient"]},
      "libraries": [{"name": "net.x:loader:1", "downloads": )" +
                                     downloads_of(loader_jar, "net/x/loader/1/loader-1.jar") + R"(}]
    })";
    // The processors argument is pasted in as raw JSON; the default makes the field null, so
    // nothing is run. The archive below holds no data/server.lzma although the profile names it: a
    // client install needs only the client side of each data entry.
    const std::string profile =
        R"({
      "data": {"BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"}},
      "processors": )" +
        std::string(processors) +
        R"(,
      "libraries": [{"name": "net.x:installer-tool:1", "downloads": )" +
        downloads_of(tool_jar, "net/x/installer-tool/1/installer-tool-1.jar") + R"(}]
    })";
    return testing::installer_jar(profile, version_json, {{"data/client.lzma", "client patches"}});
  }

  fs::path data() const { return dir.path() / "data"; }
  fs::path library(std::string_view relative) const { return data() / "libraries" / relative; }

  testing::TestMirror mirror;
  testing::MirrorVersion version;
};

TEST_F(ForgeInstallTest, InstallStoresTheMergedDocumentAndFetchesItsLibraries) {
  const std::string forge_path = testing::forge_installer_path("1.20.1-47.2.0");
  server.serve(forge_path, Reply::ok(installer()));
  const GameConfig config = config_with(std::make_unique<Forge>("47.2.0"));

  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();
  EXPECT_EQ(server.count(forge_path), 1u);
  EXPECT_EQ(read_file(library("net/x/loader/1/loader-1.jar")), "loader classes");
  EXPECT_EQ(read_file(library("net/x/installer-tool/1/installer-tool-1.jar")), "installer tool");
  // The vanilla files, the client jar under the version name.
  testing::ExpectedFiles vanilla = version.files;
  // Moves the expected client jar from the vanilla name to the merged version's name. Extracting
  // the entry also drops the old path from the expectations. The key has to exist, as an empty
  // node handle has no mapped value.
  const auto client_jar = vanilla.extract("versions/1.20.1/1.20.1.jar");
  vanilla["versions/1.20.1-47.2.0/1.20.1-47.2.0.jar"] = client_jar.mapped();
  EXPECT_THAT(testing::differing_files(data(), vanilla), IsEmpty());

  auto stored = read_json_file<VersionMeta>(data() / "versions/1.20.1-47.2.0/1.20.1-47.2.0.json");
  ASSERT_TRUE(stored) << stored.error().debug();
  // The id stays that of the vanilla document, not the 1.20.1-forge-47.2.0 of the loader profile,
  // while the main class is the loader's.
  EXPECT_EQ(stored->id, "1.20.1");
  EXPECT_EQ(stored->main_class, "net.x.Loader");
  // The archive path /data/client.lzma has become a maven coordinate in brackets: the file's stem
  // is the classifier and its ending the extension. The processor test below shows it resolved to
  // a path under libraries.
  EXPECT_EQ(stored->data->at("BINPATCH").client,
            "[tarnwick:forge-installer-extracts:1.20.1:client@lzma]");
  // The two extra entries are the loader library from version.json and the installer tool from the
  // install profile.
  EXPECT_EQ(stored->libraries.size(), version.meta.libraries.size() + 2);

  // The stored document is used from now on: the loader is not consulted again.
  server.clear_requests();
  auto again = install_game(config, nullptr, options);
  ASSERT_TRUE(again) << again.error().debug();
  EXPECT_EQ(server.count(forge_path), 0u);
  // Wider than the count above: nothing at all may be asked of the Forge maven base, whatever the
  // address.
  for (const auto& request : server.requests())
    EXPECT_FALSE(request.path.starts_with("/maven/")) << request.path;
}

// On a full disk the installer's archive, profiles and extracted files fail naming their path
// like every other file of the install.
TEST_F(ForgeInstallTest, OnAFullDiskEveryFailureNamesItsPath) {
  server.serve(testing::forge_installer_path("1.20.1-47.2.0"), Reply::ok(installer()));
  // Each attempt builds its own config and loader, so no loader object is shared between the
  // attempts.
  const auto failures = testing::failures_on_small_disks(data(), 1024, [&] {
    return install_game(config_with(std::make_unique<Forge>("47.2.0")), nullptr, options);
  });
  if (!failures) GTEST_SKIP() << "a file system of its own needs root";
  // No failure may fall outside the expected form, and the named folders must include the
  // installer's cache, the libraries and the versions. Without that second check the test could
  // pass with failures from one place only.
  const auto named = testing::paths_named(*failures, data(), std::errc::no_space_on_device);
  EXPECT_THAT(named.others, IsEmpty());
  EXPECT_THAT(named.folders, ::testing::IsSupersetOf({".forge", "libraries", "versions"}));
}

// A damaged merged document goes back through the merge, which unpacks a damaged cached profile
// again from the cached archive.
TEST_F(ForgeInstallTest, DamagedStoredDocumentsAreMadeAgainFromTheArchive) {
  const std::string forge_path = testing::forge_installer_path("1.20.1-47.2.0");
  server.serve(forge_path, Reply::ok(installer()));
  const GameConfig config = config_with(std::make_unique<Forge>("47.2.0"));
  ASSERT_TRUE(install_game(config, nullptr, options));
  const fs::path merged = data() / "versions/1.20.1-47.2.0/1.20.1-47.2.0.json";
  const fs::path profiles = data() / ".forge/profiles/1.20.1-47.2.0";
  const std::vector<fs::path> stored{merged, profiles / "installer-1.20.1-47.2.0.json",
                                     profiles / "version-1.20.1-47.2.0.json"};
  std::vector<std::string> good;
  // The contents are taken before any damage, so the repaired files can be compared byte for byte.
  for (const auto& file : stored) good.push_back(read_file(file));

  // The merged document is damaged in every set: while it is intact the install uses it and does
  // not look at the profiles, so a damaged profile alone would go unnoticed.
  const std::vector<std::vector<fs::path>> damaged{{merged}, {merged, stored[1]}, {merged, stored[2]}};
  for (const auto& files : damaged) {
    SCOPED_TRACE(files.back().filename().string());
    // Seven bytes cannot hold any of these documents, so what remains is JSON that breaks off. The
    // file still exists, which makes this a case of damage and not of a missing file.
    for (const auto& file : files) fs::resize_file(file, 7);
    server.clear_requests();
    auto again = install_game(config, nullptr, options);
    ASSERT_TRUE(again) << again.error().debug();
    // The archive itself was left intact, so the repair must need no new download.
    EXPECT_EQ(server.count(forge_path), 0u);
    // Compares all three files, including those not damaged this round. It also means the next
    // round starts from good files again.
    for (std::size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(read_file(stored[i]), good[i]) << stored[i];
  }
}

TEST_F(ForgeInstallTest, NeoForgeInstallFailsWithTheMergeError) {
  // The NeoForge address holds the loader version alone, while the stored document is named after
  // the game version and the loader version, as the last check shows.
  server.serve(testing::neoforge_installer_path("21.1.77"), Reply::error(404));
  const GameConfig config = config_with(std::make_unique<NeoForge>("21.1.77"));

  auto installed = install_game(config, nullptr, options);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error().display(), "Download failed with status code: 404 Not Found");
  // A document left here would be used by the next install as the finished merge.
  EXPECT_FALSE(fs::exists(data() / "versions/1.20.1-21.1.77/1.20.1-21.1.77.json"));
}

// A Forge version whose loader is the probe game and whose processor is the probe processor:
// the processor runs during the first install only, and the merged version launches.
TEST_F(ForgeInstallTest, ProcessorsRunOnceAndTheMergedVersionLaunches) {
  const File game_jar =
      mirror.serve_maven_library("net.x:game:1", read_file(testing::probe_game_jar()));
  const File tool_jar =
      mirror.serve_maven_library("net.x:tool:1", read_file(testing::probe_processor_jar()));
  const std::string version_json = R"({
    "id": "forge", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t", "mainClass": "ProbeGame",
    "arguments": {"jvm": ["-Dprobe.mode=args"], "game": ["--launchTarget", "forgeclient"]},
    "libraries": [{"name": "net.x:game:1", "downloads": )" +
                                   downloads_of(game_jar, "net/x/game/1/game-1.jar") + R"(}]
  })";
  // The helper jar is on the processor's class path but not among the libraries, so it can come
  // only from the archive's maven tree. The bracketed argument becomes the file
  // net/x/tool/1/tool-1-runs.txt below libraries, and {BINPATCH} becomes the path of the unpacked
  // client data file.
  const std::string profile = R"({
    "data": {"BINPATCH": {"client": "/data/client.lzma", "server": ""}},
    "processors": [{"jar": "net.x:tool:1", "classpath": ["net.x:helper:1"],
                    "args": ["--load", "ProbeHelper", "--append", "[net.x:tool:1:runs@txt]", "{BINPATCH}"]}],
    "libraries": [{"name": "net.x:tool:1", "downloads": )" +
                              downloads_of(tool_jar, "net/x/tool/1/tool-1.jar") + R"(}]
  })";
  const std::string forge_path = testing::forge_installer_path("1.20.1-47.2.0");
  server.serve(forge_path,
               Reply::ok(testing::installer_jar(profile, version_json,
                                                {{"data/client.lzma", "client patches"},
                                                 {"maven/net/x/helper/1/helper-1.jar",
                                                  read_file(testing::probe_helper_jar())}})));
  GameConfig config = config_with(std::make_unique<Forge>("47.2.0"));
  config.authentication.value = OfflineAccount{"Steve", "0d5e7f21-0000-4000-8000-000000000001"};

  auto installed = install_game(config, nullptr, options);
  ASSERT_TRUE(installed) << installed.error().debug();
  const fs::path runs = library("net/x/tool/1/tool-1-runs.txt");
  const std::string patch = (library("tarnwick/forge-installer-extracts/1.20.1") /
                             "forge-installer-extracts-1.20.1-client.lzma")
                                .string();
  // One line means one run. Its text is the resolved value of {BINPATCH}, so this also checks the
  // way from the placeholder through the coordinate to the file path.
  EXPECT_EQ(read_file(runs), patch + "\n");
  auto stored = read_json_file<VersionMeta>(data() / "versions/1.20.1-47.2.0/1.20.1-47.2.0.json");
  ASSERT_TRUE(stored) << stored.error().debug();
  // The mark is read back from disk, so it is there for later installs to see.
  EXPECT_TRUE(stored->processors->front().success);

  auto again = install_game(config, nullptr, options);
  ASSERT_TRUE(again) << again.error().debug();
  // Another run would have appended a second line.
  EXPECT_EQ(read_file(runs), patch + "\n");

  // The loader's library is on the class path, the processor's is not.
  const std::string classpath = launch_classpath(config, *stored);
  EXPECT_NE(classpath.find(library("net/x/game/1/game-1.jar").string()), std::string::npos)
      << classpath;
  EXPECT_EQ(classpath.find("tool-1.jar"), std::string::npos) << classpath;

  Emitter emitter;
  // The log is attached before the game starts, so early console lines are not missed.
  testing::EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch_game(config, &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  std::vector<std::string> lines;
  for (const auto& line : console.wait_for(1)) lines.push_back(line.line);
  // Superset, because the vanilla game arguments are passed as well.
  EXPECT_THAT(lines, ::testing::IsSupersetOf({"arg:--launchTarget", "arg:forgeclient"}));
}

TEST_F(ForgeInstallTest, FailingProcessorFailsTheInstallAndRunsAgainNextTime) {
  const File tool_jar =
      mirror.serve_maven_library("net.x:tool:1", read_file(testing::probe_processor_jar()));
  const std::string version_json =
      R"({"id": "forge", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t",
                                       "mainClass": "m", "arguments": {}, "libraries": []})";
  // The append comes before the failure in the argument list, so a run leaves a line in the file
  // even though it fails.
  const std::string profile = R"({
    "data": {},
    "processors": [{"jar": "net.x:tool:1", "classpath": [],
                    "args": ["--append", "[net.x:tool:1:runs@txt]", "ran", "--fail", "patching failed", "7"]}],
    "libraries": [{"name": "net.x:tool:1", "downloads": )" +
                              downloads_of(tool_jar, "net/x/tool/1/tool-1.jar") + R"(}]
  })";
  server.serve(testing::forge_installer_path("1.20.1-47.2.0"),
               Reply::ok(testing::installer_jar(profile, version_json)));
  const GameConfig config = config_with(std::make_unique<Forge>("47.2.0"));

  for (int attempt = 1; attempt <= 2; ++attempt) {
    auto installed = install_game(config, nullptr, options);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error().kind(), TarnwickError::Kind::Fail);
    EXPECT_EQ(installed.error().display(), "Operation failed: Processor failed: patching failed");
  }
  // Two lines for two attempts: the failed processor was not recorded as done, and the second
  // install ran it again.
  EXPECT_EQ(read_file(library("net/x/tool/1/tool-1-runs.txt")), "ran\nran\n");
}

}  // namespace
}  // namespace tarnwick
