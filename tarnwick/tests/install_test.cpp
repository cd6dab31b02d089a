/*
 * Runs install_game against a mirror on a loopback server and checks the result from four sides:
 * the files on disk, the requests the server saw, the error returned and the log. A test publishes
 * a version with its runtime, takes a config that points at the mirror, installs, and compares the
 * data folder with the files the version should have. Many tests install first and then damage,
 * remove or block something, so that the next run shows what is repaired and what ends the
 * install. The server's requests add up, so they are cleared before a run whose requests are to be
 * compared.
 */
#include "minecraft/install.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <spdlog/sinks/ringbuffer_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>

#include "support/download_fixture.hpp"
#include "support/small_disk.hpp"
#include "support/test_mirror.hpp"
#include "util/atomic_file.hpp"
#include "util/json/document.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using testing::EventLog;
using testing::MirrorRuntime;
using testing::MirrorVersion;
using testing::read_file;
using testing::sha1_hex;
using testing::Reply;
using ::testing::AllOf;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr std::string_view kManifest = "/mc/game/version_manifest_v2.json";
constexpr std::string_view kRuntimeList = "/v1/products/java-runtime/all.json";

// Makes the parent folders first, so a test can plant a file before any install has run. The
// stream is a temporary and closes at the end of its statement, so the text is on disk when the
// function returns.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The engine's log records while it lives.
class LogRecord {
 public:
  // The logger's sink list has no lock of its own, so a record should begin and end while no other
  // thread is logging.
  LogRecord() { spdlog::default_logger()->sinks().push_back(sink_); }
  ~LogRecord() {
    // Takes out just this object's sink, found by its pointer, and leaves the logger's other sinks
    // in place.
    auto& sinks = spdlog::default_logger()->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }
  // A copy would share the sink without having added it, and its destructor would take it from the
  // logger while the first record still lives.
  LogRecord(const LogRecord&) = delete;
  LogRecord& operator=(const LogRecord&) = delete;
  std::vector<std::string> lines() const { return sink_->last_formatted(); }

 private:
  // A ring of 16 records: when more are logged, the oldest drop out, so a record should span
  // little more than the install it watches.
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> sink_ = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
};

// Holds one mirror, filled on the base fixture's server, and the runtime published last. The
// helpers build on each other: publish fills the mirror and remembers the runtime, config_for
// points a config at that mirror, install runs it, and expect_runtime compares the disk with the
// remembered runtime.
class InstallTest : public testing::DownloadFixture {
 protected:
  InstallTest() : mirror(server) {}

  // Gives a complete config for this mirror. A test that needs another platform, folder or client
  // changes the returned copy before it installs.
  GameConfig config_for(const std::string& version) const {
    GameConfig config;
    config.game_dir = data();
    config.game_version = version;
    config.http_client = client;
    config.endpoints = mirror.endpoints();
    return config;
  }

  Result<> install(const GameConfig& config, const Emitter* emitter = nullptr) {
    return install_game(config, emitter, options);
  }

  // A version and its runtime on the mirror.
  MirrorVersion publish(MirrorVersion version) {
    // The version must name a Java component, as the next line reads it without a check. A test
    // that wants a version without one takes it away after publishing.
    mirror.put_version(version);
    const std::string& component = version.meta.java_version->component;
    // Kept in the fixture because expect_runtime compares against it; publishing another version
    // replaces it.
    runtime = mirror.standard_runtime(component);
    mirror.put_runtime(component, runtime);
    return version;
  }

  // The order of the requests is kept, so a test can check the sequence as well as the set.
  std::vector<std::string> request_paths() const {
    std::vector<std::string> paths;
    for (const auto& request : server.requests()) paths.push_back(request.path);
    return paths;
  }

  std::string runtime_manifest_path(const std::string& component) const {
    return "/runtimes/" + std::string(Platform::host().java_runtime_key) + "/" + component + ".json";
  }

  // The runtime's files, folders, execute bits and links under its folder.
  void expect_runtime(const std::string& component) const {
    const fs::path folder = data() / "runtimes" / component;
    EXPECT_THAT(testing::differing_files(folder, runtime.files), IsEmpty());
    for (const auto& key : runtime.directories) EXPECT_TRUE(fs::is_directory(folder / key)) << key;
    for (const auto& key : runtime.executables) {
      EXPECT_NE(fs::status(folder / key).permissions() & fs::perms::owner_exec, fs::perms::none) << key;
    }
    // The opposite check: a plain data file must not have been given the execute bit along with
    // the programs.
    EXPECT_EQ(fs::status(folder / "lib/modules").permissions() & fs::perms::owner_exec, fs::perms::none);
    for (const auto& [key, target] : runtime.links) {
      // symlink_status looks at the link itself; status would follow it and report the file behind
      // it. A failed ASSERT leaves this helper, not the test that called it.
      ASSERT_TRUE(fs::is_symlink(fs::symlink_status(folder / key))) << key;
      EXPECT_EQ(fs::read_symlink(folder / key), fs::path(target));
      // Reads through the link, which shows that its target resolves from the folder it lies in.
      // The links of the standard runtime lead to this licence file.
      EXPECT_EQ(read_file(folder / key), runtime.files.at("legal/java.base/LICENSE"));
    }
  }

  // Deep enough that a path going up from any of its folders stays below `dir`.
  fs::path data() const { return dir.path() / kNest / "data"; }

  // The entries below `dir` that are neither in the data folder nor on the way to it.
  std::vector<std::string> outside_data() const {
    // Entries are compared as text relative to `dir`. With the data folder at
    // n1/n2/n3/n4/n5/n6/n7/data, the entry "n1/n2" is a beginning of that path and is on the way
    // to it, while "n1/n2/escape" is neither inside nor on the way and is reported.
    const std::string inside = (fs::path(kNest) / "data").string();
    std::vector<std::string> outside;
    for (const auto& entry : files_in(dir.path())) {
      if (!entry.starts_with(inside) && !inside.starts_with(entry)) outside.push_back(entry);
    }
    return outside;
  }
  // Seven levels leave room for the climbs tried below. Five steps up from
  // data/assets/virtual/legacy pass virtual, assets, data and n7 and end in n6, which is outside
  // the data folder but still below `dir`, where outside_data finds it.
  static constexpr const char* kNest = "n1/n2/n3/n4/n5/n6/n7";

  testing::TestMirror mirror;
  MirrorRuntime runtime;
};

// Four installs into one folder, each resting on the state the one before it left: an empty
// folder, a complete one, one with a damaged library, and a complete one whose version is gone
// from the manifest.
TEST_F(InstallTest, FirstInstallFetchesEverythingLaterOnesOnlyWhatChanged) {
  const MirrorVersion version = publish(mirror.modern_version("1.20.1"));
  const GameConfig config = config_for("1.20.1");

  Emitter emitter;
  EventLog<EmitterEvent::MultipleDownloadProgress> progress(emitter);
  auto first = install(config, &emitter);
  ASSERT_TRUE(first) << first.error().debug();
  EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
  expect_runtime("java-runtime-gamma");
  EXPECT_TRUE(fs::is_directory(data() / "natives" / "1.20.1"));
  // Libraries for other systems, or without downloads, are not fetched.
  EXPECT_FALSE(fs::exists(data() / "libraries/com/example/mac-only"));
  EXPECT_FALSE(fs::exists(data() / "libraries/org/lwjgl/lwjgl/3.3.1/lwjgl-3.3.1-natives-windows.jar"));

  emitter = Emitter();
  const auto events = progress.all();
  // Client, 3 distinct asset objects (4 names: two share one object, fetched and reported once),
  // 3 libraries, 3 runtime files.
  const std::size_t jobs = 1 + 3 + 3 + 3;
  const std::string icon_hash = sha1_hex("icon of 1.20.1");
  // An asset object's address is the first two digits of its hash and then the whole hash.
  EXPECT_EQ(server.count("/assets/" + icon_hash.substr(0, 2) + "/" + icon_hash), 1u);
  ASSERT_EQ(events.size(), jobs);
  std::set<std::string> kinds;
  // The counter runs from 1 to 10 without a gap or a repeat, and the total is already 10 in the
  // first event: the jobs are all known before one of them is reported.
  for (std::size_t i = 0; i < events.size(); ++i) {
    EXPECT_EQ(events[i].current, i + 1);
    EXPECT_EQ(events[i].total, jobs);
    kinds.insert(events[i].kind);
  }
  // The client has no kind of its own; its event comes under one of these three.
  EXPECT_EQ(kinds, (std::set<std::string>{"Asset", "Java", "Library"}));

  // Everything is in place: only the manifest, the runtime list and the runtime manifest.
  server.clear_requests();
  auto second = install(config);
  ASSERT_TRUE(second) << second.error().debug();
  const std::string manifest_path = runtime_manifest_path("java-runtime-gamma");
  EXPECT_THAT(request_paths(), ElementsAre(kManifest, kRuntimeList, manifest_path));

  // One damaged library comes again, alone.
  write_text(data() / "libraries/com/example/plain/1.0/plain-1.0.jar", "damaged");
  server.clear_requests();
  auto third = install(config);
  ASSERT_TRUE(third) << third.error().debug();
  // With a single file to fetch the whole order is fixed: the documents first, then the download.
  EXPECT_THAT(request_paths(), ElementsAre(kManifest, kRuntimeList, manifest_path,
                                           "/libraries/com/example/plain/1.0/plain-1.0.jar"));
  EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());

  // The stored document is used even once the manifest no longer lists the version.
  mirror.remove_version("1.20.1");
  auto fourth = install(config);
  ASSERT_TRUE(fourth) << fourth.error().debug();
}

TEST_F(InstallTest, LegacyVersionGetsItsNativesAndLegacyAssetCopies) {
  const MirrorVersion version = publish(mirror.legacy_version("1.7.10"));
  const GameConfig config = config_for("1.7.10");
  const std::string archive = "/libraries/org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-linux.jar";

  auto first = install(config);
  ASSERT_TRUE(first) << first.error().debug();
  EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
  expect_runtime("jre-legacy");
  // Fetched by the batch, then once more to be unpacked; the other systems' archives never.
  EXPECT_EQ(server.count(archive), 2u);
  EXPECT_EQ(server.count("/libraries/org/lwjgl/lwjgl/lwjgl-platform/2.9.4/lwjgl-platform-2.9.4-natives-windows.jar"), 0u);
  // No unpacking folder is left beside the natives.
  EXPECT_THAT(files_in(data() / "natives"), ElementsAre("1.7.10", "1.7.10/META-INF", "1.7.10/META-INF/MANIFEST.MF",
                                                         "1.7.10/liblwjgl.so"));

  // A lost legacy copy is made again from the object on disk, without a request.
  fs::remove(data() / "assets/virtual/legacy/lang/en_US.lang");
  server.clear_requests();
  auto second = install(config);
  ASSERT_TRUE(second) << second.error().debug();
  EXPECT_THAT(request_paths(), ElementsAre(kManifest, kRuntimeList, runtime_manifest_path("jre-legacy")));
  EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
}

TEST_F(InstallTest, FailedUnpackingLeavesTheNativesToBeDoneAgain) {
  MirrorVersion version = mirror.legacy_version("1.8.9");
  // The archive's second entry is damaged: unpacking fails after writing the first.
  auto& natives = version.meta.libraries.back();
  // Copied as a string of its own, because the next statement replaces the entry that holds it.
  const std::string path = *natives.downloads->classifiers->natives_linux->path;
  natives.downloads->classifiers->natives_linux = mirror.serve_library(
      path, mirror.zip_bytes({{"liblwjgl.so", "native code"},
                              {"liblwjgl64.so", "more native code", testing::ZipMethod::Stored, true, true}}));
  // Published after the change, so that the document on the mirror describes the damaged archive.
  // The download then succeeds and the failure comes from unpacking.
  publish(version);
  const GameConfig config = config_for("1.8.9");

  auto first = install(config);
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().kind(), TarnwickError::Kind::IO) << first.error().debug();
  // The version's folder is there but empty: the first entry, which did unpack, is not left behind
  // as if the natives were complete.
  EXPECT_THAT(files_in(data() / "natives"), ElementsAre("1.8.9"));

  server.clear_requests();
  EXPECT_FALSE(install(config));
  // The library file is already in place from the first run, so the batch does not ask for it. The
  // one request is the fetch for unpacking.
  EXPECT_EQ(server.count("/libraries/" + path), 1u);  // tried again
}

TEST_F(InstallTest, FailuresEndTheInstallWithTheirError) {
  // `change` spoils the mirror after a good version was published. `batch_starts` tells whether
  // the failure belongs to the downloads themselves; without it the error must come before the
  // client is asked for.
  struct Case {
    std::string name;
    std::function<void(MirrorVersion&)> change;
    std::string display;
    bool batch_starts = false;
  };
  const Case cases[] = {
      {"unknown version", [&](MirrorVersion&) { mirror.remove_version("1.20.1"); }, "Unknown Vanilla version"},
      {"no javaVersion",
       [&](MirrorVersion& v) {
         // Taken away only now, since publish needs the component's name. Putting the version
         // again replaces its document on the mirror.
         v.meta.java_version.reset();
         mirror.put_version(v);
       },
       "Unknown Java version"},
      {"no runtimes for the platform",
       [&](MirrorVersion&) { mirror.remove_runtime_platform(std::string(Platform::host().java_runtime_key)); },
       "Java map by operating system not found"},
      {"asset hash not hexadecimal",
       [&](MirrorVersion& v) {
         // Used as a path, this hash would climb out of the objects folder. It has to be refused
         // while the index is read, before an address or a file name is made from it.
         AssetIndexFile index;
         index.objects["icons/icon.png"] = AssetObject{"../../../../escape", 3};
         v.meta.asset_index = mirror.put_asset_index("bad", index);
         mirror.put_version(v);
       },
       "Could not parse: asset object \"icons/icon.png\": hash \"../../../../escape\" is not 40 hexadecimal digits"},
      {"missing library", [&](MirrorVersion&) { server.serve("/libraries/com/example/plain/1.0/plain-1.0.jar", Reply::error(404)); },
       "Download failed with status code: 404 Not Found", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A stored document would let the first case succeed, since a version already on disk installs
    // without being listed.
    fs::remove_all(data());
    server.clear_requests();
    // Publishing for each case also puts back what an earlier one took away, such as the version's
    // entry or the platform's runtimes.
    MirrorVersion version = publish(mirror.modern_version("1.20.1"));
    c.change(version);
    auto result = install(config_for("1.20.1"));
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), c.display);
    // For the missing library nothing is said about the client: both are in the same batch, and
    // either may be asked for first.
    if (!c.batch_starts) {
      EXPECT_EQ(server.count("/versions/1.20.1/client.jar"), 0u);
    }
  }
}

// A stored version document or asset index that does not read is fetched again and stored in
// its place; nothing else is fetched, and the player's own files stay.
TEST_F(InstallTest, DamagedStoredDocumentsAreFetchedAgain) {
  const MirrorVersion version = publish(mirror.modern_version("1.20.1"));
  const GameConfig config = config_for("1.20.1");
  ASSERT_TRUE(install(config));
  // Kept as the source of good contents: each damage below starts from the text this map holds for
  // the document.
  const testing::ExpectedFiles installed = version.installed_files();
  const fs::path mine = data() / "versions/1.20.1/notes.txt";
  write_text(mine, "mine");

  const struct {
    std::string file;
    std::string url;
  } documents[] = {
      {"versions/1.20.1/1.20.1.json", "/versions/1.20.1.json"},
      {"assets/indexes/1.20.1-assets.json", "/indexes/1.20.1-assets.json"},
  };
  // Each entry turns the good text into what is written in its place. The byte 0xFF does not occur
  // in UTF-8, so even the good text behind it is no longer valid. The last three are valid JSON
  // and can be told only by their shape: an array, a null, and an object whose id is a number.
  const struct {
    std::string name;
    std::function<std::string(const std::string&)> damage;
  } damages[] = {
      {"cut in half", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
      {"empty", [](const std::string&) { return std::string(); }},
      {"not JSON", [](const std::string&) { return std::string("<html>502 Bad Gateway</html>"); }},
      {"NUL bytes", [](const std::string&) { return std::string(4096, '\0'); }},
      {"not UTF-8", [](const std::string& good) { return "\xff" + good; }},
      {"a JSON array", [](const std::string&) { return std::string("[]"); }},
      {"null", [](const std::string&) { return std::string("null"); }},
      {"another shape", [](const std::string&) { return std::string(R"({"id": 5})"); }},
  };
  const std::string runtime_manifest = runtime_manifest_path("java-runtime-gamma");
  // Two documents with eight damages each make 16 installs. Each starts from the folder the one
  // before it repaired, so a document left damaged would fail the following cases as well.
  for (const auto& document : documents) {
    for (const auto& damage : damages) {
      SCOPED_TRACE(document.file + ", " + damage.name);
      write_text(data() / document.file, damage.damage(installed.at(document.file)));
      server.clear_requests();
      auto result = install(config);
      ASSERT_TRUE(result) << result.error().debug();
      // Exactly one request more than for a complete install, and it comes before the runtime
      // list: version document and index are settled before the runtime is looked up.
      EXPECT_THAT(request_paths(), ElementsAre(kManifest, document.url, kRuntimeList, runtime_manifest));
      EXPECT_THAT(testing::differing_files(data(), installed), IsEmpty());
    }
  }
  EXPECT_EQ(read_file(mine), "mine");
}

// The stored asset index keeps the bytes the service sent, so that its SHA-1 is the document's;
// one with another SHA-1 is fetched again, and a good one is used without its address.
TEST_F(InstallTest, AssetIndexIsKeptByItsSha1) {
  MirrorVersion version = publish(mirror.modern_version("1.20.1"));
  const AssetObject icon = mirror.serve_asset_object("icon");
  // Spaced out by hand on purpose: an index that was parsed and written again would come out with
  // other bytes and so with another SHA-1.
  const std::string served = "{\n  \"objects\": {\n    \"icons/icon.png\": {\"hash\": \"" + icon.hash +
                             "\", \"size\": 4}\n  }\n}\n";
  const File index_file = mirror.serve_file("/indexes/pretty.json", served);
  // The digest and the size are those of the served bytes, so the version document vouches for
  // this exact text.
  version.meta.asset_index = AssetIndex{"pretty", index_file.sha1, index_file.size, std::nullopt, index_file.url};
  mirror.put_version(version);
  const GameConfig config = config_for("1.20.1");
  const fs::path stored = data() / "assets/indexes/pretty.json";

  auto first = install(config);
  ASSERT_TRUE(first) << first.error().debug();
  EXPECT_EQ(read_file(stored), served);

  // The same objects in other bytes.
  write_text(stored, R"({"objects":{"icons/icon.png":{"hash":")" + icon.hash + R"(","size":4}}})");
  server.clear_requests();
  auto second = install(config);
  ASSERT_TRUE(second) << second.error().debug();
  // The rewritten index lists the same object with the same size. That it is fetched again shows
  // that the bytes are compared, not the meaning.
  EXPECT_EQ(server.count("/indexes/pretty.json"), 1u);
  EXPECT_EQ(read_file(stored), served);

  // Now neither the index nor the version document can be had. The install can succeed only if
  // both stored copies are accepted as they are.
  server.serve("/indexes/pretty.json", Reply::error(404));
  server.serve("/versions/1.20.1.json", Reply::error(404));
  auto offline = install(config);
  ASSERT_TRUE(offline) << offline.error().debug();
}

TEST_F(InstallTest, DamagedFilesComeAgainAlsoWithoutADigest) {
  // The plain library as a loader's profile lists it: an archive without a digest.
  MirrorVersion version = mirror.modern_version("1.20.1");
  const std::string jar = mirror.zip_bytes({{"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\r\n"}, {"a.txt", "a"}});
  const std::string plain_path = "libraries/com/example/plain/1.0/plain-1.0.jar";
  // A reference into the version, so the assignments below change the document that publish sends
  // to the mirror.
  File& artifact = *version.meta.libraries.front().downloads->artifact;
  artifact = mirror.serve_maven_library("com.example:plain:1.0", jar);
  // An empty digest means that there is none to compare, so damage to this file has to be noticed
  // in another way.
  artifact.sha1.clear();
  // The expected contents must follow the new archive, or the comparisons below would look for the
  // old one.
  version.files[plain_path] = jar;
  publish(version);
  const GameConfig config = config_for("1.20.1");
  ASSERT_TRUE(install(config));

  const fs::path plain = data() / plain_path;
  // Finds the last asset object. The character '~' sorts after the digits and letters of a hash,
  // so upper_bound gives the first key past a path such as "assets/objects/fe/..." and the entry
  // before it is the object. The version must have at least one.
  const fs::path asset = data() / std::prev(version.files.upper_bound("assets/objects/~"))->first;
  struct Case {
    const char* name;
    fs::path file;
    std::string damage;
  };
  // The first three can be told only by the archive's form: no bytes at all, an archive that has
  // lost its end, and a text of 44 bytes, which is longer than the 22 of a ZIP end record, so that
  // length alone does not give it away. The asset has a hash to be checked against.
  const Case cases[] = {
      {"an empty library without digest", plain, ""},
      {"a library without digest cut short", plain, jar.substr(0, jar.size() / 2)},
      {"a library without digest that is no archive", plain, "not an archive, and long enough for a record"},
      {"an asset cut short", asset, "c"},
  };
  // Every case must end with the file repaired, which is also the state the next one starts from.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    write_text(c.file, c.damage);
    auto again = install(config);
    ASSERT_TRUE(again) << again.error().debug();
    EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
  }
}

TEST_F(InstallTest, AFolderInPlaceOfAFileEndsTheInstallNamingIt) {
  publish(mirror.modern_version("1.20.1"));
  const GameConfig config = config_for("1.20.1");
  ASSERT_TRUE(install(config));
  // It cannot be hashed: it is fetched again, and the file cannot replace the folder.
  const fs::path plain = data() / "libraries/com/example/plain/1.0/plain-1.0.jar";
  fs::remove(plain);
  // The folder is not empty, so it can be neither replaced by a file nor removed as an empty one.
  fs::create_directories(plain / "inside");
  auto result = install(config);
  ASSERT_FALSE(result);
  ASSERT_EQ(result.error().kind(), TarnwickError::Kind::IO) << result.error().debug();
  // The path is the library's own, the one a player can act on, and not that of the temporary file
  // the bytes were written to.
  EXPECT_EQ(result.error().io_error()->path, plain);
}

// A full disk fails the install at whichever write comes first, a read-only one at its first
// write; each failure names the file or folder it concerns.
TEST_F(InstallTest, OnAFullOrReadOnlyDiskEveryFailureNamesItsPath) {
  publish(mirror.legacy_version("1.7.10"));
  const GameConfig config = config_for("1.7.10");
  const auto failures = testing::failures_on_small_disks(data(), 1024, [&] { return install(config); });
  if (!failures) GTEST_SKIP() << "a file system of its own needs root";
  // Without a failure the checks on the named paths would pass over an empty list and show
  // nothing.
  ASSERT_FALSE(failures->empty());
  const auto full = testing::paths_named(*failures, data(), std::errc::no_space_on_device);
  EXPECT_THAT(full.others, IsEmpty());
  // Which file of the download batch and of the steps after it meets the full disk first varies;
  // the asset index and the version document always do.
  EXPECT_THAT(full.folders, ::testing::IsSupersetOf({"assets", "versions"}));

  // The second half needs a disk with room for a whole install, because the disk is made read-only
  // only after everything is in place.
  testing::SmallDisk disk(data());
  ASSERT_TRUE(disk.mount(4096));
  ASSERT_TRUE(install(config));
  // A complete install would have nothing to write. Removing the versions folder, while the disk
  // can still be written, forces a write in the next run, and the document's folder is the one the
  // error must name.
  fs::remove_all(data() / "versions");
  ASSERT_TRUE(disk.make_read_only());
  auto read_only = install(config);
  ASSERT_FALSE(read_only);
  const auto named = testing::paths_named({read_only.error()}, data(), std::errc::read_only_file_system);
  EXPECT_THAT(named.others, IsEmpty());
  EXPECT_EQ(named.folders, std::set<std::string>{"versions"});
}

TEST_F(InstallTest, LeftoversOfAnInterruptedRunGoButALiveWritersFileStays) {
  const MirrorVersion version = publish(mirror.legacy_version("1.7.10"));
  const fs::path asset = data() / std::prev(version.files.upper_bound("assets/objects/~"))->first;
  const fs::path library_folder = data() / "libraries/net/sf/jopt-simple/jopt-simple/4.6";
  // The names follow the engine's temporary files: a dot, the final name, ".tmp-" and 16
  // hexadecimal digits. The folder for unpacking natives ends in six letters and digits instead.
  // They are planted in four different folders before the first install.
  const std::vector<fs::path> leftovers = {
      asset.parent_path() / ("." + asset.filename().string() + ".tmp-0123456789abcdef"),
      library_folder / ".jopt-simple-4.6.jar.tmp-fedcba9876543210",
      data() / "natives/.1.7.10.tmp-Ab12Cd/liblwjgl.so",
      data() / "versions/1.7.10/.1.7.10.json.tmp-00000000000000aa",
  };
  for (const auto& leftover : leftovers) write_text(leftover, "partial");
  // Near misses that must stay: one without a dash and suffix, one with an underscore in the
  // suffix, and one without the leading dot.
  const std::vector<fs::path> others = {library_folder / ".jopt-simple-4.6.jar.tmp", library_folder / ".notes.tmp-a_b",
                                        library_folder / "notes.tmp-0123"};
  for (const auto& other : others) write_text(other, "not a temporary file of the engine");
  // Another install, still writing the same library.
  auto live = TempSiblingFile::create(library_folder / "jopt-simple-4.6.jar");
  ASSERT_TRUE(live);

  auto installed = install(config_for("1.7.10"));
  ASSERT_TRUE(installed) << installed.error().debug();
  EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
  for (const auto& leftover : leftovers) EXPECT_FALSE(fs::exists(leftover)) << leftover;
  EXPECT_FALSE(fs::exists(data() / "natives/.1.7.10.tmp-Ab12Cd"));
  for (const auto& other : others) EXPECT_TRUE(fs::exists(other)) << other;
  // The live writer's file lies in the same folder as a leftover that was removed, so clearing the
  // folder must tell the two apart.
  ASSERT_TRUE(fs::exists(live->temp_path()));
  ASSERT_TRUE(live->write("the live writer's bytes"));
  ASSERT_TRUE(live->commit());
  // The commit replaces the library the install had put there. That is why the folder is compared
  // with the expected files before this step and not after it.
  EXPECT_EQ(read_file(library_folder / "jopt-simple-4.6.jar"), "the live writer's bytes");
}

// Each name a document can supply is made to climb: library path, archive entry, native archive,
// asset name, index id, runtime component, runtime files and link targets. The install must still
// succeed, with climbing names kept below the folder they belong to and bad links left out.
TEST_F(InstallTest, HostileDocumentsWriteNothingOutsideTheDataFolder) {
  MirrorVersion version = mirror.legacy_version("1.6.4");
  VersionMeta& meta = version.meta;
  meta.libraries[0].downloads->artifact = mirror.serve_library("../../../../escape/library.jar", "library");
  auto& natives = *meta.libraries[1].downloads->classifiers;
  const std::string native_archive = mirror.zip_bytes({{"../../../../escape/native.so", "native"}});
  natives.natives_linux = mirror.serve_file("/escape-native", native_archive);
  natives.natives_linux->path = "../../../../escape/natives.jar";
  // The same archive for both systems, so the hostile path is used on Windows as well as on Linux.
  natives.natives_windows = natives.natives_linux;

  AssetIndexFile index;
  // A virtual index has its objects copied under their own names, which is what turns the name
  // below into a path on disk.
  index.virtual_ = true;
  index.objects["../../../../../escape/asset"] = mirror.serve_asset_object("asset");
  meta.asset_index = mirror.put_asset_index("../../../../escape/index", index);
  mirror.put_version(version);

  MirrorRuntime hostile = mirror.standard_runtime("../../../escape-runtime");
  // A valid entry is copied, so its download succeeds and the key alone is hostile.
  const auto file = hostile.manifest.files.at("lib/modules");
  hostile.manifest.files["../../../../escape/runtime-file"] = file;
  hostile.manifest.files["../../../../escape/folder"] = JavaRuntimeFile{"directory", std::nullopt, std::nullopt, std::nullopt};
  const auto link = [](std::string target) {
    return JavaRuntimeFile{"link", std::nullopt, std::nullopt, std::move(target)};
  };
  hostile.manifest.files["lib/up"] = link("../../../../..");
  hostile.manifest.files["lib/absolute"] = link("/tmp");
  // A link to the runtime folder itself, and one that goes up from there.
  hostile.manifest.files["a/b/top"] = link("../..");
  // Read as text, top/../x stays inside, as a/b/x. On disk `top` leads to the runtime folder, so
  // the ".." after it goes to the folder above and x would lie beside the runtime. The target has
  // to be judged by where the links lead.
  hostile.manifest.files["a/b/escape"] = link("top/../x");
  meta.java_version->component = "../../../escape-runtime";
  // Put again because the component's name was changed after the document was first served.
  mirror.put_version(version);
  mirror.put_runtime("../../../escape-runtime", hostile);

  GameConfig config = config_for("1.6.4");
  auto result = install(config);
  ASSERT_TRUE(result) << result.error().debug();

  EXPECT_THAT(outside_data(), IsEmpty());
  // The leading ".." parts are dropped and the rest is kept, so "../../../escape-runtime" becomes
  // runtimes/escape-runtime. The other climbing names below end up in their own folders by the
  // same rule.
  const fs::path runtime_folder = data() / "runtimes/escape-runtime";
  EXPECT_TRUE(fs::is_regular_file(runtime_folder / "escape/runtime-file"));
  EXPECT_TRUE(fs::is_directory(runtime_folder / "escape/folder"));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(runtime_folder / "a/b/top")));
  // A bad link is left out rather than bent to another target. symlink_status also sees a link
  // whose target does not exist, so a dangling one would not pass unnoticed.
  for (const char* refused : {"lib/up", "lib/absolute", "a/b/escape"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(runtime_folder / refused))) << refused;
  }
  EXPECT_TRUE(fs::is_regular_file(data() / "libraries/escape/library.jar"));
  EXPECT_TRUE(fs::is_regular_file(data() / "natives/1.6.4/escape/native.so"));
  EXPECT_TRUE(fs::is_regular_file(data() / "assets/indexes/escape/index.json"));
  EXPECT_TRUE(fs::is_regular_file(data() / "assets/virtual/legacy/escape/asset"));
}

TEST_F(InstallTest, HostileGameVersionStaysInsideTheDataFolder) {
  MirrorVersion version = publish(mirror.legacy_version("../../../up"));
  auto result = install(config_for("../../../up"));
  ASSERT_TRUE(result) << result.error().debug();
  EXPECT_THAT(outside_data(), IsEmpty());
  // The version's name gives both the folder and the file, and each loses its leading ".." parts:
  // versions/up/up.json.
  EXPECT_TRUE(fs::is_regular_file(data() / "versions/up/up.json"));
  EXPECT_TRUE(fs::is_regular_file(data() / "natives/up/liblwjgl.so"));
}

// An installed version starts while the version manifest's service is down: its stored document
// is used, the files are still checked, and a missing one still comes from its service.
TEST_F(InstallTest, AnInstalledVersionGoesOnWhileTheManifestCannotBeFetched) {
  const MirrorVersion version = publish(mirror.modern_version("1.20.1"));
  ASSERT_TRUE(install(config_for("1.20.1")));
  const fs::path library = data() / "libraries/com/example/plain/1.0/plain-1.0.jar";
  const std::string runtime_manifest = runtime_manifest_path("java-runtime-gamma");
  // `break_manifest` may change the server or the config of its own case. `reason` is the start of
  // the text in the warning's brackets; left empty, it leaves the wording of the failure open.
  struct Case {
    std::string name;
    std::function<void(GameConfig&)> break_manifest;
    std::string reason;
  };
  const Case cases[] = {
      {"an error status", [&](GameConfig&) { server.serve(std::string(kManifest), Reply::error(503)); },
       "Download failed with status code: 503 Service Unavailable"},
      {"no connection",
       [&](GameConfig& config) { config.endpoints.version_manifest_url = "http://127.0.0.1:1" + std::string(kManifest); },
       ""},
      {"a timeout",
       [&](GameConfig& config) {
         // The answer comes after 3 seconds and the client waits 300 milliseconds for its head, so
         // the time runs out long before the reply.
         server.serve(std::string(kManifest), Reply::json("{}").delayed(std::chrono::seconds(3)));
         http::ClientOptions quick;
         quick.proxy = "";
         quick.head_timeout = std::chrono::milliseconds(300);
         config.http_client = http::Client::create(quick);
       },
       "Timeout error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    GameConfig config = config_for("1.20.1");
    c.break_manifest(config);
    // Gives the run something to fetch, which shows that the files are still checked and repaired.
    fs::remove(library);
    server.clear_requests();
    // Made anew in each case, so a warning from an earlier install cannot satisfy the check.
    LogRecord log;
    auto result = install(config);
    ASSERT_TRUE(result) << result.error().debug();
    EXPECT_THAT(testing::differing_files(data(), version.installed_files()), IsEmpty());
    std::vector<std::string> paths = request_paths();
    // Whether the manifest's request reaches this server depends on the case: with no connection
    // it goes to another port. Without it the remaining requests are the same in all three.
    std::erase(paths, std::string(kManifest));
    EXPECT_THAT(paths, ElementsAre(kRuntimeList, runtime_manifest, "/libraries/com/example/plain/1.0/plain-1.0.jar"));
    // The bracket is left open and the reason follows directly, so this matches the beginning of
    // the warning whatever stands after it.
    const std::string warning = "The version manifest could not be fetched from " +
                                config.endpoints.version_manifest_url + " (" + c.reason;
    const std::string used = "the stored version document " + (data() / "versions/1.20.1/1.20.1.json").string() + " is used";
    // One single record must hold the level, the failure and the path of the document used in its
    // place.
    EXPECT_THAT(log.lines(), Contains(AllOf(HasSubstr("[warning]"), HasSubstr(warning), HasSubstr(used))));
  }

  // Without a stored document the manifest's failure ends the install.
  fs::remove(data() / "versions/1.20.1/1.20.1.json");
  server.serve(std::string(kManifest), Reply::error(503));
  auto without = install(config_for("1.20.1"));
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().display(), "Download failed with status code: 503 Service Unavailable");
}

// The class path and the library path are lists split at the platform's separator: a data folder
// whose path holds it is refused before anything is written or fetched.
TEST_F(InstallTest, ADataFolderHoldingTheClassPathSeparatorIsRefusedFirst) {
  publish(mirror.modern_version("1.20.1"));
  // The separator follows the platform in the config and not the system the test runs on, so the
  // Windows case is checked on any host.
  const struct {
    const Platform* platform;
    std::string folder;
    std::string separator;
  } cases[] = {
      {&Platform::linux(), "a:b", ":"},
      {&Platform::windows(), "a;b", ";"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.folder);
    GameConfig config = config_for("1.20.1");
    config.platform = *c.platform;
    config.game_dir = dir.path() / c.folder / "data";
    server.clear_requests();
    auto result = install(config);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().display(), "The data folder " + config.game_dir.string() + " holds '" + c.separator +
                                            "', which separates the game's class path");
    // Even the first folder of the path is not made, so the refusal comes before any folder is
    // created.
    EXPECT_FALSE(fs::exists(dir.path() / c.folder));
    EXPECT_THAT(request_paths(), IsEmpty());
  }
}

// The engine makes no client of its own: a config without one ends the install before anything.
TEST_F(InstallTest, AConfigWithoutAnHttpClientIsRefusedBeforeAnything) {
  // The version is published, so the missing client is the one reason left for the install to
  // fail.
  publish(mirror.modern_version("1.20.1"));
  GameConfig config = config_for("1.20.1");
  config.http_client = nullptr;
  auto result = install(config);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), kNoHttpClient) << result.error().debug();
  EXPECT_THAT(request_paths(), IsEmpty());
  EXPECT_FALSE(fs::exists(data()));
}

}  // namespace
}  // namespace tarnwick
