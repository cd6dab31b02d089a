/*
 * Merges Forge and NeoForge installer archives, built in memory and served by a local server, into
 * vanilla version documents. A merge fetches the archive into the loader's own folder, unpacks its
 * two profiles beside it, parses them, unpacks the client data files and the maven tree below
 * libraries, and returns the combined VersionMeta. The archive and the profiles on disk are the
 * cache for the next merge, so many tests delete or alter some of them between two merges and
 * count the requests. The last tests cover addresses, file names and loader types without a
 * server.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "http/downloader.hpp"
#include "minecraft/config.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/loader/forge_installer_archive.hpp"
#include "minecraft/loader/loader_factory.hpp"
#include "minecraft/loader/neoforge.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/download_fixture.hpp"
#include "support/installer_jar.hpp"
#include "util/json/document.hpp"
#include "util/path_text.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using testing::EventLog;
using ::testing::IsEmpty;
using testing::read_file;
using testing::Reply;
using testing::ZipEntrySpec;
using testing::ZipMethod;

// The data entries cover the three forms a value can take here: a path in the archive, a quoted
// literal and a maven coordinate in brackets. Of the libraries, the first two are also named by
// the loader profile, jopt-simple is also in the vanilla document in another version, and
// binarypatcher appears only here.
constexpr std::string_view kInstallProfile = R"({
  "profile": "forge",
  "data": {
    "BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"},
    "MC_SLIM_SHA": {"client": "'de86b0'", "server": "'9e06bd'"},
    "MAPPINGS": {"client": "[de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt]", "server": "[x:y:1]"}
  },
  "processors": [
    {"jar": "net.minecraftforge:binarypatcher:1.1.1", "classpath": [], "args": ["--patch", "{BINPATCH}"],
     "sides": ["client"]}
  ],
  "libraries": [
    {"name": "g:no-downloads:1", "downloads": {"artifact": {"path": "g/no-downloads/1/no-downloads-1.jar",
                                                            "url": "https://libs/n.jar", "sha1": "11", "size": 1}}},
    {"name": "org.ow2.asm:asm:9.5", "downloads": {"artifact": {"path": "org/ow2/asm/asm/9.5/asm-9.5.jar",
                                                               "url": "https://libs/asm-installer.jar", "sha1": "22", "size": 2}}},
    {"name": "net.sf.jopt-simple:jopt-simple:6.0", "downloads": {"artifact": {
        "path": "net/sf/jopt-simple/jopt-simple/6.0/jopt-simple-6.0.jar", "url": "https://libs/jopt.jar",
        "sha1": "33", "size": 3}}},
    {"name": "net.minecraftforge:binarypatcher:1.1.1", "downloads": {"artifact": {
        "path": "net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar", "url": "https://libs/bp.jar",
        "sha1": "44", "size": 4}}}
  ]
})";

// Each library tests one merge rule: asm is newer than the vanilla one, the universal jar has an
// empty address, no-downloads gives nothing to fetch it by, and with-url has only a repository
// base from which the full address must be built.
constexpr std::string_view kVersionJson = R"({
  "id": "1.20.1-forge-47.2.0", "inheritsFrom": "1.20.1", "releaseTime": "2023-09-20", "time": "2023-09-20",
  "type": "release", "mainClass": "cpw.mods.bootstraplauncher.BootstrapLauncher",
  "arguments": {"game": ["--launchTarget", "forgeclient"], "jvm": ["-Dforge.enabled=true"]},
  "libraries": [
    {"name": "org.ow2.asm:asm:9.5", "downloads": {"artifact": {"path": "org/ow2/asm/asm/9.5/asm-9.5.jar",
                                                               "url": "https://libs/asm.jar", "sha1": "aa", "size": 10}}},
    {"name": "net.minecraftforge:forge:1.20.1-47.2.0:universal", "downloads": {"artifact": {
        "path": "net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-universal.jar", "url": "",
        "sha1": "bb", "size": 11}}},
    {"name": "g:no-downloads:1"},
    {"name": "g:with-url:2", "url": "https://repo.example", "sha1": "cc", "size": 12}
  ]
})";

// The entries with a trailing slash are folders and must not become files. The server data is
// included so that a merge which unpacked it would show up in the file lists.
const std::vector<ZipEntrySpec>& installer_files_entries() {
  static const std::vector<ZipEntrySpec> entries{
      {"data/", ""},
      {"data/client.lzma", "client patches"},
      {"data/server.lzma", "server patches"},
      {"maven/", ""},
      {"maven/net/x/helper/1/helper-1.jar", "helper jar"},
  };
  return entries;
}

// Packs the archive anew on each call. Tests compare the cached file with a second call, so
// packing the same input must give the same bytes.
std::string standard_installer() {
  return testing::installer_jar(kInstallProfile, kVersionJson, installer_files_entries());
}

Library vanilla_library(std::string name) {
  Library library;
  library.name = std::move(name);
  return library;
}

// The three libraries have different fates in a merge: logging has no counterpart, asm 9.3 gives
// way to the loader's 9.5, and jopt-simple 5.0.4 stays although the installer brings 6.0.
VersionMeta vanilla_meta() {
  VersionMeta meta;
  meta.id = "1.20.1";
  meta.type = "release";
  meta.main_class = "net.minecraft.client.main.Main";
  // The first list holds the game arguments, the second the JVM arguments.
  meta.arguments =
      Arguments{{Element(std::string("--username"))}, {Element(std::string("-Xss1M"))}};
  meta.libraries = {vanilla_library("com.mojang:logging:1.1.1"),
                    vanilla_library("org.ow2.asm:asm:9.3"),
                    vanilla_library("net.sf.jopt-simple:jopt-simple:5.0.4")};
  return meta;
}

// One line per library: name, url, path (below the libraries folder when it lies there), SHA-1,
// size and whether it stays off the class path.
std::vector<std::string> describe(const std::vector<Library>& libraries,
                                  const fs::path& libraries_folder) {
  // The prefix ends with a slash, so a folder whose name merely begins like the libraries folder
  // is not shortened.
  const std::string prefix = path_text(libraries_folder) + "/";
  std::vector<std::string> lines;
  for (const auto& library : libraries) {
    std::string line = library.name;
    if (library.downloads && library.downloads->artifact) {
      const File& file = *library.downloads->artifact;
      std::string path = file.path.value_or("<none>");
      // A jar below the folder reads LIB/org/ow2/asm/..., which keeps the temporary folder out of
      // the expectations. A path outside it stays in full and so shows up in a comparison.
      if (path.starts_with(prefix)) path = "LIB/" + path.substr(prefix.size());
      line +=
          " | " + file.url + " | " + path + " | " + file.sha1 + " | " + std::to_string(file.size);
    }
    if (library.skip_args) line += " | skip";
    lines.push_back(line);
  }
  return lines;
}

class ForgeInstallerTest : public testing::DownloadFixture {
 protected:
  // No loader is set, because the tests call merge on a loader object directly. Returned by value,
  // so a test can change its copy.
  GameConfig config() const {
    GameConfig config;
    config.game_dir = game_dir;
    config.game_version = "1.20.1";
    config.http_client = client;
    config.endpoints.forge_maven_base = server.url("/maven/");
    config.endpoints.neoforge_maven_base = server.url("/releases/");
    return config;
  }

  Result<VersionMeta> merge_forge(const GameConfig& with, const Emitter* emitter = nullptr) const {
    // A new Forge object for each call: whatever a second merge reuses must come from the disk,
    // not from the loader.
    return Forge("47.2.0").merge(with, vanilla_meta(), emitter);
  }
  Result<VersionMeta> merge_forge() const { return merge_forge(config()); }

  fs::path libraries() const { return game_dir / "libraries"; }
  fs::path forge_folder() const { return game_dir / ".forge"; }

  const std::string forge_path = testing::forge_installer_path("1.20.1-47.2.0");
  // One level below the temporary folder, so files written beside the data folder can be found. It
  // is initialized from the base fixture's folder, which exists by then.
  const fs::path game_dir = dir.path() / "data";
};

TEST_F(ForgeInstallerTest, FirstInstallFetchesTheArchiveOnceAndCachesBothProfiles) {
  server.serve(forge_path, Reply::ok(standard_installer()));
  Emitter emitter;
  EventLog<EmitterEvent::SingleDownloadProgress> progress(emitter);

  auto merged = merge_forge(config(), &emitter);
  ASSERT_TRUE(merged) << merged.error().debug();
  // The merge asks for the archive and nothing else; it describes the libraries but does not
  // download them.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.count(forge_path), 1u);

  // The full list is compared, so a leftover temporary file would fail the test too.
  EXPECT_THAT(regular_files_in(forge_folder()),
              ElementsAre("installers/forge-1.20.1-47.2.0.jar",
                          "profiles/1.20.1-47.2.0/installer-1.20.1-47.2.0.json",
                          "profiles/1.20.1-47.2.0/version-1.20.1-47.2.0.json"));
  EXPECT_EQ(read_file(forge_folder() / "installers/forge-1.20.1-47.2.0.jar"), standard_installer());
  // The cached profile is the archive's entry byte for byte, not a document written again from the
  // parsed form.
  EXPECT_EQ(read_file(forge_folder() / "profiles/1.20.1-47.2.0/version-1.20.1-47.2.0.json"),
            kVersionJson);
  // Only the client data file is unpacked, into a maven-style path; the entry data/server.lzma has
  // no counterpart here.
  EXPECT_THAT(
      regular_files_in(libraries()),
      ElementsAre(
          "net/x/helper/1/helper-1.jar",
          "tarnwick/forge-installer-extracts/1.20.1/forge-installer-extracts-1.20.1-client.lzma"));
  EXPECT_EQ(
      read_file(
          libraries() /
          "tarnwick/forge-installer-extracts/1.20.1/forge-installer-extracts-1.20.1-client.lzma"),
      "client patches");

  const VersionMeta& meta = *merged;
  EXPECT_EQ(meta.id, "1.20.1");
  EXPECT_EQ(meta.main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");
  // Vanilla arguments come first and the loader's are appended, for the game and the JVM alike.
  EXPECT_EQ(meta.arguments->game,
            (std::vector<Element>{std::string("--username"), std::string("--launchTarget"),
                                  std::string("forgeclient")}));
  EXPECT_EQ(meta.arguments->jvm,
            (std::vector<Element>{std::string("-Xss1M"), std::string("-Dforge.enabled=true")}));

  ASSERT_TRUE(meta.data);
  // Three entries come from the profile and five are added by the merge: LIBRARY_DIR,
  // MINECRAFT_JAR, MINECRAFT_VERSION, ROOT and SIDE. Of the profile's values only the client path
  // of BINPATCH is rewritten; literals, coordinates and the server sides stay as they were.
  const std::map<std::string, Data> expected_data{
      {"BINPATCH", {"[tarnwick:forge-installer-extracts:1.20.1:client@lzma]", "/data/server.lzma"}},
      {"LIBRARY_DIR", {path_text(libraries()), ""}},
      {"MAPPINGS", {"[de.oceanlabs.mcp:mcp_config:1.20.1:mappings@txt]", "[x:y:1]"}},
      {"MC_SLIM_SHA", {"'de86b0'", "'9e06bd'"}},
      {"MINECRAFT_JAR", {path_text(game_dir / "versions/1.20.1-47.2.0/1.20.1-47.2.0.jar"), ""}},
      {"MINECRAFT_VERSION", {"1.20.1", ""}},
      {"ROOT", {path_text(game_dir), ""}},
      {"SIDE", {"client", ""}},
  };
  EXPECT_EQ(*meta.data, expected_data);
  ASSERT_TRUE(meta.processors);
  ASSERT_EQ(meta.processors->size(), 1u);
  EXPECT_EQ(meta.processors->front().jar, "net.minecraftforge:binarypatcher:1.1.1");
  // Merging does not run processors, so none may be marked as done yet.
  EXPECT_FALSE(meta.processors->front().success);

  EXPECT_THAT(
      describe(meta.libraries, libraries()),
      ElementsAre(
          "com.mojang:logging:1.1.1", "net.sf.jopt-simple:jopt-simple:5.0.4",
          "org.ow2.asm:asm:9.5 | https://libs/asm.jar | LIB/org/ow2/asm/asm/9.5/asm-9.5.jar | aa | "
          "10",
          "net.minecraftforge:forge:1.20.1-47.2.0:universal |  | "
          "LIB/net/minecraftforge/forge/1.20.1-47.2.0/forge-1.20.1-47.2.0-universal.jar | bb | 11",
          "g:with-url:2 | https://repo.example/g/with-url/2/with-url-2.jar | "
          "LIB/g/with-url/2/with-url-2.jar | cc | 12",
          "net.sf.jopt-simple:jopt-simple:6.0 | https://libs/jopt.jar | "
          "LIB/net/sf/jopt-simple/jopt-simple/6.0/jopt-simple-6.0.jar | 33 | 3 | skip",
          "net.minecraftforge:binarypatcher:1.1.1 | https://libs/bp.jar | "
          "LIB/net/minecraftforge/binarypatcher/1.1.1/binarypatcher-1.1.1.jar | 44 | 4 | skip"));

  emitter = Emitter();
  const auto events = progress.all();
  ASSERT_FALSE(events.empty());
  // The last event names the archive's final place, not a temporary file, and its byte count is
  // the whole archive.
  EXPECT_EQ(events.back().path, path_text(forge_folder() / "installers/forge-1.20.1-47.2.0.jar"));
  EXPECT_EQ(events.back().downloaded, standard_installer().size());
}

TEST_F(ForgeInstallerTest, SecondInstallUsesTheCacheWithoutAnyRequest) {
  server.serve(forge_path, Reply::ok(standard_installer()));
  auto first = merge_forge();
  ASSERT_TRUE(first) << first.error().debug();
  // Removed so that its return proves the second merge unpacked the maven tree again.
  fs::remove(libraries() / "net/x/helper/1/helper-1.jar");
  server.clear_requests();

  auto second = merge_forge();
  ASSERT_TRUE(second) << second.error().debug();
  EXPECT_THAT(server.requests(), IsEmpty());
  // A merge from the cache must give the same document as one from a fresh download.
  EXPECT_EQ(*second, *first);
  // The data files and the maven tree are unpacked again from the cached archive.
  EXPECT_EQ(read_file(libraries() / "net/x/helper/1/helper-1.jar"), "helper jar");
}

TEST_F(ForgeInstallerTest, ArchiveGoneWhileProfilesAreCachedIsFetchedAgain) {
  server.serve(forge_path, Reply::ok(standard_installer()));
  ASSERT_TRUE(merge_forge());
  // The profiles alone are not enough: the data files and the maven tree live only in the archive,
  // so it has to be fetched again. The count below includes the first download because the
  // requests are not cleared.
  fs::remove(forge_folder() / "installers/forge-1.20.1-47.2.0.jar");
  fs::remove_all(libraries());

  auto merged = merge_forge();
  ASSERT_TRUE(merged) << merged.error().debug();
  EXPECT_EQ(server.count(forge_path), 2u);
  EXPECT_THAT(
      regular_files_in(libraries()),
      ElementsAre(
          "net/x/helper/1/helper-1.jar",
          "tarnwick/forge-installer-extracts/1.20.1/forge-installer-extracts-1.20.1-client.lzma"));
}

TEST_F(ForgeInstallerTest, OnlyTheMissingProfileIsUnpacked) {
  server.serve(forge_path, Reply::ok(standard_installer()));
  ASSERT_TRUE(merge_forge());
  const fs::path profiles = forge_folder() / "profiles/1.20.1-47.2.0";
  // A cached profile is used as it is, never compared with the archive.
  std::ofstream(profiles / "installer-1.20.1-47.2.0.json") << R"({"libraries": []})";
  fs::remove(profiles / "version-1.20.1-47.2.0.json");

  auto merged = merge_forge();
  ASSERT_TRUE(merged) << merged.error().debug();
  // The archive was still cached, so unpacking the missing profile costs no request.
  EXPECT_EQ(server.count(forge_path), 1u);
  EXPECT_EQ(read_file(profiles / "installer-1.20.1-47.2.0.json"), R"({"libraries": []})");
  EXPECT_EQ(read_file(profiles / "version-1.20.1-47.2.0.json"), kVersionJson);
  // The replaced profile has no processors and no data, which proves it was the one parsed. The
  // five data entries left are those the merge adds itself.
  EXPECT_FALSE(merged->processors);
  EXPECT_EQ(merged->data->size(), 5u);
}

TEST_F(ForgeInstallerTest, CutDownloadLeavesNoArchiveAndACleanRetrySucceeds) {
  const std::string jar = standard_installer();
  // The first reply breaks off halfway through the archive, the second delivers it whole.
  server.serve_sequence(forge_path, {Reply::ok(jar).cut_after(jar.size() / 2), Reply::ok(jar)});

  auto failed = merge_forge();
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), TarnwickError::Kind::Download);
  EXPECT_EQ(failed.error().text(), http::kConnectionDead);
  // A merge uses an archive it finds without asking the server, so half a file under that name
  // would spoil each later attempt. The list must be empty, which rules out a leftover temporary
  // file as well.
  EXPECT_THAT(regular_files_in(forge_folder()), IsEmpty());
  EXPECT_FALSE(fs::exists(libraries()));

  auto merged = merge_forge();
  ASSERT_TRUE(merged) << merged.error().debug();
  EXPECT_EQ(server.count(forge_path), 2u);
  EXPECT_EQ(read_file(forge_folder() / "installers/forge-1.20.1-47.2.0.jar"), jar);
}

TEST_F(ForgeInstallerTest, FailuresOfTheArchiveAndItsProfiles) {
  // An empty display means the text is not checked. The files left tell how far the merge came
  // before it failed.
  struct Case {
    std::string name;
    Reply reply;
    TarnwickError::Kind kind;
    std::string display;
    std::vector<std::string> files_left;
  };
  const std::string installer_only =
      testing::zip_bytes({{"install_profile.json", std::string(kInstallProfile)}});
  const std::string broken_profile = testing::installer_jar("{\"libraries\": null}", kVersionJson);
  const std::string legacy_loader_profile = testing::installer_jar(
      kInstallProfile, R"({"id": "x", "inheritsFrom": "1.12.2", "releaseTime": "r", "time": "t",
                           "mainClass": "m", "minecraftArguments": "--x", "libraries": []})");
  // A small archive whose installer profile inflates to megabytes.
  const std::string bloated_profile = testing::zip_bytes(
      {{"install_profile.json", std::string(kInstallProfile) + std::string(5 << 20, ' '), ZipMethod::Deflate},
       {"version.json", std::string(kVersionJson)}});
  // The bloated profile adds 5 << 20 = 5242880 spaces, more than the limit of 4194304 bytes; since
  // trailing spaces are valid JSON, only the size can be refused. In {"libraries": null} the word
  // null ends at column 18. That case leaves no version profile, so the installer profile is
  // parsed before version.json is unpacked. A refused loader profile leaves both, as it fails only
  // when parsed.
  const std::vector<Case> cases{
      {"bloated installer profile",
       Reply::ok(bloated_profile),
       TarnwickError::Kind::Zip,
       "Archive " + (forge_folder() / "installers/forge-1.20.1-47.2.0.jar").string() +
           " unpacks to more than 4194304 bytes",
       {"installers/forge-1.20.1-47.2.0.jar"}},
      {"missing",
       Reply::error(404),
       TarnwickError::Kind::Download,
       "Download failed with status code: 404 Not Found",
       {}},
      {"no version.json",
       Reply::ok(installer_only),
       TarnwickError::Kind::NotFound,
       "File 'version.json' in the ZIP archive not found",
       {"installers/forge-1.20.1-47.2.0.jar",
        "profiles/1.20.1-47.2.0/installer-1.20.1-47.2.0.json"}},
      {"not an archive",
       Reply::ok("<html>not a jar</html>"),
       TarnwickError::Kind::Zip,
       "",
       {"installers/forge-1.20.1-47.2.0.jar"}},
      {"bad installer profile",
       Reply::ok(broken_profile),
       TarnwickError::Kind::Json,
       "invalid type: null, expected a sequence at line 1 column 18",
       {"installers/forge-1.20.1-47.2.0.jar",
        "profiles/1.20.1-47.2.0/installer-1.20.1-47.2.0.json"}},
      {"loader profile without arguments",
       Reply::ok(legacy_loader_profile),
       TarnwickError::Kind::Json,
       "",
       {"installers/forge-1.20.1-47.2.0.jar", "profiles/1.20.1-47.2.0/installer-1.20.1-47.2.0.json",
        "profiles/1.20.1-47.2.0/version-1.20.1-47.2.0.json"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the archive of the case before would still be cached, and the new reply would
    // not be fetched.
    fs::remove_all(game_dir);
    server.serve(forge_path, c.reply);
    auto merged = merge_forge();
    ASSERT_FALSE(merged);
    EXPECT_EQ(merged.error().kind(), c.kind) << merged.error().debug();
    if (!c.display.empty()) {
      EXPECT_EQ(merged.error().display(), c.display);
    }
    EXPECT_EQ(regular_files_in(forge_folder()), c.files_left);
    // Each of these failures comes before any data file or maven entry is unpacked.
    EXPECT_FALSE(fs::exists(libraries()));
  }
}

TEST_F(ForgeInstallerTest, MissingDataFileEntryFailsTheMerge) {
  // Neither data nor maven entries are packed, yet the profile names /data/client.lzma. The entry
  // is looked up without the leading slash, as the error text shows.
  server.serve(forge_path, Reply::ok(testing::installer_jar(kInstallProfile, kVersionJson)));
  auto merged = merge_forge();
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().kind(), TarnwickError::Kind::NotFound);
  EXPECT_EQ(merged.error().text(), "File 'data/client.lzma' in the ZIP archive");
}

TEST_F(ForgeInstallerTest, MavenTreeMayBeMissingButNotUnwritable) {
  // With the data file present but no maven entries the merge succeeds: a profile need not bring
  // jars of its own.
  const std::vector<ZipEntrySpec> data_only{{"data/client.lzma", "c"}};
  server.serve(forge_path,
               Reply::ok(testing::installer_jar(kInstallProfile, kVersionJson, data_only)));
  auto merged = merge_forge();
  ASSERT_TRUE(merged) << merged.error().debug();

  // Clears the cached archive too, so the second part works with the new one.
  fs::remove_all(game_dir);
  server.serve(forge_path, Reply::ok(standard_installer()));
  fs::create_directories(libraries());
  // The maven tree needs net to be a folder for net/x/helper, so unpacking must fail with an IO
  // error and not pass over the entry.
  std::ofstream(libraries() / "net") << "a file where the tree needs a folder";
  auto blocked = merge_forge();
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), TarnwickError::Kind::IO) << blocked.error().debug();
}

TEST_F(ForgeInstallerTest, HostileInstallerWritesNothingOutsideTheDataFolder) {
  // The data paths and library paths climb with "..", start at the root or use ".." as maven name
  // parts. One path already lies inside the libraries folder and must come through unchanged.
  const std::string profile = R"({
    "data": {
      "UP": {"client": "/../../../up.lzma", "server": ""},
      "DEEP": {"client": "/data/a/../../../../deep.tar.lzma", "server": ""}
    },
    "libraries": [
      {"name": "e:up:1", "downloads": {"artifact": {"path": "../../../../up.jar", "url": "u", "sha1": "", "size": 0}}},
      {"name": "e:abs:1", "downloads": {"artifact": {"path": "/etc/abs.jar", "url": "u", "sha1": "", "size": 0}}},
      {"name": "e:inside:1", "downloads": {"artifact": {"path": "LIBRARIES/e/inside.jar", "url": "u", "sha1": "",
                                                        "size": 0}}},
      {"name": "..:..:..", "url": "https://repo"}
    ]
  })";
  std::string inside = path_text(libraries() / "e/inside.jar");
  std::string escaped_profile = profile;
  // The inside path is known only at run time, so it replaces a placeholder; 22 is the length of
  // LIBRARIES/e/inside.jar.
  escaped_profile.replace(escaped_profile.find("LIBRARIES/e/inside.jar"), 22, inside);
  // The first two names equal the profile's data paths without their leading slash, so the lookup
  // finds them and the test reaches the choice of target. The others try a climb, backslashes as
  // separators and a path from the root within the maven tree.
  const std::vector<ZipEntrySpec> entries{
      {"../../../up.lzma", "up"},
      {"data/a/../../../../deep.tar.lzma", "deep"},
      {"maven/../../../../maven-up.jar", "maven up"},
      {"maven/..\\..\\..\\maven-back.jar", "maven back"},
      {"maven//etc/maven-abs.jar", "maven abs"},
  };
  GameConfig hostile = config();
  // The name is used as a folder and also after a prefix in file names, which gives two results.
  // As a folder only named is left. In forge-../../../named.jar the first part, forge-.., is an
  // ordinary folder name and stays, while the two bare .. parts drop out, which gives
  // forge-../named.jar.
  hostile.version_name = "../../../named";
  // The server sees the address decoded; the name went out as one encoded path segment.
  server.serve(testing::forge_installer_path("../../../named"),
               Reply::ok(testing::installer_jar(escaped_profile, kVersionJson, entries)));

  auto merged = Forge("47.2.0").merge(hostile, vanilla_meta(), nullptr);
  ASSERT_TRUE(merged) << merged.error().debug();
  // The paths are relative to the temporary folder, so a file written beside data would fail this
  // check.
  EXPECT_THAT(files_in(dir.path()), ::testing::Each(::testing::StartsWith("data")));
  // Maven entries lose their climbing parts and leading slashes but keep real folders, as
  // etc/maven-abs.jar shows. Data files take only a stem and an ending from their path:
  // deep.tar.lzma ends up as the classifier deep with the extension lzma.
  EXPECT_THAT(
      regular_files_in(game_dir),
      ElementsAre(".forge/installers/forge-../named.jar",
                  ".forge/profiles/named/installer-../named.json",
                  ".forge/profiles/named/version-../named.json", "libraries/etc/maven-abs.jar",
                  "libraries/maven-back.jar", "libraries/maven-up.jar",
                  "libraries/tarnwick/forge-installer-extracts/1.20.1/"
                  "forge-installer-extracts-1.20.1-deep.lzma",
                  "libraries/tarnwick/forge-installer-extracts/1.20.1/"
                  "forge-installer-extracts-1.20.1-up.lzma"));
  EXPECT_EQ(merged->data->at("MINECRAFT_JAR").client,
            path_text(game_dir / "versions/named/named.jar"));

  std::vector<std::string> installer_paths;
  for (const auto& library : merged->libraries) {
    // Only the installer's libraries are marked this way, which separates them from the vanilla
    // and loader entries.
    if (library.skip_args) installer_paths.push_back(*library.downloads->artifact->path);
  }
  // The path /etc/abs.jar is placed below libraries instead of at the root. For ..:..:.. only the
  // file name is left: artifact, dash, version and .jar make "..-...jar".
  EXPECT_THAT(installer_paths,
              ElementsAre(path_text(libraries() / "up.jar"), path_text(libraries() / "etc/abs.jar"),
                          inside, path_text(libraries() / "..-...jar")));
}

TEST_F(ForgeInstallerTest, NamesAndAddressesOfBothLoaders) {
  struct Case {
    std::string loader;
    std::optional<std::string> version_name;
    std::string request_path;
    std::string archive;
    std::string profiles;
    std::string extracted;
  };
  // A version name changes the Forge address but not the NeoForge one, which holds the loader
  // version alone. On disk both loaders use the version name for the archive and profiles. The
  // unpacked data file is named after the game version in all four cases.
  const std::vector<Case> cases{
      {"forge", std::nullopt, testing::forge_installer_path("1.20.1-47.2.0"),
       ".forge/installers/forge-1.20.1-47.2.0.jar", ".forge/profiles/1.20.1-47.2.0",
       "tarnwick/forge-installer-extracts/1.20.1/forge-installer-extracts-1.20.1-client.lzma"},
      {"forge", "My Pack", testing::forge_installer_path("My Pack"),
       ".forge/installers/forge-My Pack.jar", ".forge/profiles/My Pack",
       "tarnwick/forge-installer-extracts/1.20.1/forge-installer-extracts-1.20.1-client.lzma"},
      {"neoforge", std::nullopt, testing::neoforge_installer_path("47.2.0"),
       ".neoforge/installers/neoforge-1.20.1-47.2.0.jar", ".neoforge/profiles/1.20.1-47.2.0",
       "tarnwick/neoforge-installer-extracts/1.20.1/"
       "neoforge-installer-extracts-1.20.1-client.lzma"},
      {"neoforge", "My Pack", testing::neoforge_installer_path("47.2.0"),
       ".neoforge/installers/neoforge-My Pack.jar", ".neoforge/profiles/My Pack",
       "tarnwick/neoforge-installer-extracts/1.20.1/"
       "neoforge-installer-extracts-1.20.1-client.lzma"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loader + " " + c.version_name.value_or("<default>"));
    // The cases share names on disk, so an archive left by one could spare the next its request,
    // and the check for exactly one request would fail.
    fs::remove_all(game_dir);
    server.clear_requests();
    server.serve(c.request_path, Reply::ok(standard_installer()));
    GameConfig with = config();
    with.version_name = c.version_name;
    // The default name joins the game version and the loader version with a dash.
    const std::string name = c.version_name.value_or("1.20.1-47.2.0");

    auto merged = c.loader == "forge" ? Forge("47.2.0").merge(with, vanilla_meta(), nullptr)
                                      : NeoForge("47.2.0").merge(with, vanilla_meta(), nullptr);
    ASSERT_TRUE(merged) << merged.error().debug();
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests().front().path, c.request_path);
    EXPECT_TRUE(fs::is_regular_file(game_dir / c.archive));
    EXPECT_TRUE(fs::is_regular_file(game_dir / c.profiles / ("installer-" + name + ".json")));
    EXPECT_TRUE(fs::is_regular_file(game_dir / c.profiles / ("version-" + name + ".json")));
    EXPECT_TRUE(fs::is_regular_file(libraries() / c.extracted));
    EXPECT_EQ(merged->data->at("MINECRAFT_JAR").client,
              path_text(game_dir / "versions" / name / (name + ".jar")));
  }
}

// The real profiles of both loaders, packed into installer archives, merged into the real
// vanilla documents of their game versions.
TEST_F(ForgeInstallerTest, RealProfilesMergeIntoRealVanillaDocuments) {
  // The numbers describe the merged result: all libraries, those among them that come from the
  // installer, both argument lists, and the data entries including the five the merge adds.
  struct Case {
    std::string loader;
    std::string loader_version;
    std::string game_version;
    std::string samples;
    std::string request_path;
    std::size_t libraries;
    std::size_t installer_libraries;
    std::size_t game_arguments;
    std::size_t jvm_arguments;
    std::size_t data;
  };
  const std::vector<Case> cases{
      {"forge", "47.2.0", "1.20.1", "forge/1.20.1-47.2.0",
       testing::forge_installer_path("1.20.1-47.2.0"), 161, 44, 38, 27, 18},
      {"neoforge", "21.1.77", "1.21.1", "neoforge/21.1.77",
       testing::neoforge_installer_path("21.1.77"), 166, 33, 38, 29, 15},
  };
  // The data folder is not cleared between the rounds; each loader keeps its archive and profiles
  // in a folder of its own.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loader);
    const fs::path samples = testing::samples_dir();
    auto vanilla =
        parse_version_meta(read_file(samples / "version_meta" / (c.game_version + ".json")));
    ASSERT_TRUE(vanilla) << vanilla.error().display();
    // The profiles are real but the archive holds a single data file with made-up content, which
    // is enough because a merge unpacks the client data without running a processor on it.
    server.serve(c.request_path, Reply::ok(testing::installer_jar(
                                     read_file(samples / c.samples / "install_profile.json"),
                                     read_file(samples / c.samples / "version.json"),
                                     {{"data/client.lzma", "patches"}})));
    GameConfig with = config();
    with.game_version = c.game_version;
    // The vanilla document is moved into the merge, so it must not be read afterwards; the checks
    // below compare with the case's values instead.
    auto merged = c.loader == "forge"
                      ? Forge(c.loader_version).merge(with, std::move(*vanilla), nullptr)
                      : NeoForge(c.loader_version).merge(with, std::move(*vanilla), nullptr);
    ASSERT_TRUE(merged) << merged.error().debug();

    EXPECT_EQ(merged->id, c.game_version);
    EXPECT_EQ(merged->main_class, "cpw.mods.bootstraplauncher.BootstrapLauncher");
    EXPECT_EQ(merged->libraries.size(), c.libraries);
    // The installer libraries are the ones marked to stay off the class path: 44 of 161 for Forge
    // and 33 of 166 for NeoForge.
    EXPECT_EQ(std::count_if(merged->libraries.begin(), merged->libraries.end(),
                            [](const Library& library) { return library.skip_args; }),
              static_cast<std::ptrdiff_t>(c.installer_libraries));
    for (const auto& library : merged->libraries) {
      // An absolute path marks a library whose place the merge has worked out below the libraries
      // folder. Such an entry must carry a hash.
      if (library.downloads && library.downloads->artifact &&
          library.downloads->artifact->path->starts_with("/")) {
        EXPECT_FALSE(library.downloads->artifact->sha1.empty()) << library.name;
      }
    }
    EXPECT_EQ(merged->arguments->game.size(), c.game_arguments);
    EXPECT_EQ(merged->arguments->jvm.size(), c.jvm_arguments);
    EXPECT_EQ(merged->data->size(), c.data);
    EXPECT_EQ(merged->data->at("BINPATCH").client,
              "[tarnwick:" + c.loader + "-installer-extracts:" + c.game_version + ":client@lzma]");
    EXPECT_EQ(merged->processors->size(), 10u);
  }
}

// The legacy Forge loader profile has no "arguments" block and is refused.
TEST_F(ForgeInstallerTest, LegacyLoaderProfileIsRefused) {
  const fs::path samples = testing::samples_dir() / "forge/1.12.2-14.23.5.2859";
  server.serve(testing::forge_installer_path("1.12.2-14.23.5.2859"),
               Reply::ok(testing::installer_jar(read_file(samples / "install_profile.json"),
                                                read_file(samples / "version.json"))));
  GameConfig with = config();
  // The game version has to match the address served above, since the default Forge name
  // 1.12.2-14.23.5.2859 is built from it. The vanilla document passed in is still the 1.20.1 one;
  // the loader profile is refused as it is parsed.
  with.game_version = "1.12.2";
  auto merged = Forge("14.23.5.2859").merge(with, vanilla_meta(), nullptr);
  ASSERT_FALSE(merged);
  EXPECT_EQ(merged.error().kind(), TarnwickError::Kind::Json);
  EXPECT_EQ(merged.error().json_error()->message, "missing field `arguments`");
}

TEST(ForgeInstallerArchive, AddressesAndFolders) {
  // The base address may end with a slash or not: this call and the next give the same form, with
  // one slash before net.
  EXPECT_EQ(installer_archive_url(kForgeRepository, "https://maven.example/", "1.20.1-47.2.0"),
            "https://maven.example/net/minecraftforge/forge/1.20.1-47.2.0/"
            "forge-1.20.1-47.2.0-installer.jar");
  // The version name is encoded as one path segment in both the folder and the file name: the
  // slash becomes %2F, the question mark %3F and the hash sign %23. Left as they are, they would
  // split the path or start a query or fragment.
  EXPECT_EQ(installer_archive_url(kForgeRepository, "https://maven.example", "a/b?c#d"),
            "https://maven.example/net/minecraftforge/forge/a%2Fb%3Fc%23d/"
            "forge-a%2Fb%3Fc%23d-installer.jar");
  EXPECT_EQ(installer_archive_url(kNeoForgeRepository, Endpoints{}.neoforge_maven_base, "21.1.77"),
            "https://maven.neoforged.net/releases/net/neoforged/neoforge/21.1.77/"
            "neoforge-21.1.77-installer.jar");
  EXPECT_EQ(installer_archive_url(kForgeRepository, Endpoints{}.forge_maven_base, "1.20.1-47.2.0"),
            "https://maven.minecraftforge.net/net/minecraftforge/forge/1.20.1-47.2.0/"
            "forge-1.20.1-47.2.0-installer.jar");

  // The profile folder drops the climbing part and keeps x, while in the file names installer-..,
  // version-.. and neoforge-.. are plain folder names, so those files sit one folder deeper.
  const auto files = installer_files(kNeoForgeRepository, "/data", "../x");
  EXPECT_EQ(files.profile_folder, fs::path("/data/.neoforge/profiles/x"));
  EXPECT_EQ(files.installer_profile, fs::path("/data/.neoforge/profiles/x/installer-../x.json"));
  EXPECT_EQ(files.loader_profile, fs::path("/data/.neoforge/profiles/x/version-../x.json"));
  EXPECT_EQ(files.archive, fs::path("/data/.neoforge/installers/neoforge-../x.jar"));
}

TEST(ForgeLoaders, TypeTextsNameTheLoaders) {
  // The space before the version must survive: the loader keeps the text as given and does not
  // trim it.
  auto forge = make_mod_loader("forge", " 47.2.0");
  ASSERT_NE(dynamic_cast<Forge*>(forge.get()), nullptr);
  EXPECT_EQ(forge->loader_version(), " 47.2.0");
  auto neoforge = make_mod_loader("neoforge", "21.1.77");
  ASSERT_NE(dynamic_cast<NeoForge*>(neoforge.get()), nullptr);
  EXPECT_EQ(neoforge->loader_version(), "21.1.77");
  // Types are matched exactly, so another case, an inner dash or a trailing space gives no loader.
  // A null pointer is the answer for an unknown type, and callers have to check for it.
  for (const char* type : {"Forge", "NEOFORGE", "neo-forge", "forge "}) {
    EXPECT_EQ(make_mod_loader(type, "47.2.0"), nullptr) << type;
  }

  GameConfig config;
  config.game_version = "1.21.1";
  // The config takes over the loader here, so the local pointer is empty from this line on.
  config.loader = std::move(neoforge);
  EXPECT_EQ(resolve_version_name(config), "1.21.1-21.1.77");
  // The loader version is passed separately because the copy has no loader to ask. The result must
  // equal the name resolved from the full config, or the installer's files and the installed
  // version would go by different names.
  EXPECT_EQ(installer_version_name(copy_without_loader(config), "21.1.77"), "1.21.1-21.1.77");
  config.version_name = "pack";
  // A version name set in the config wins over the joined default, and the loader version then
  // plays no part.
  EXPECT_EQ(installer_version_name(copy_without_loader(config), "21.1.77"), "pack");
}

}  // namespace
}  // namespace tarnwick
