/*
 * Checks which downloads get planned for a game version, where each file will land, and which of
 * them still have work to do. The fixture builds the inputs in memory over a temporary game
 * folder, and its collect() passes them to collect_downloads, which returns candidates and fills a
 * list of native archives. Other tests take single candidates on to needs_download, or a list of
 * sizes to largest_first. Content on disk matters as much as the inputs: a client jar holding the
 * text "client" matches the declared hash and drops out, so tests about other files write it
 * first.
 */
#include "minecraft/download_planning.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"
#include "support/test_mirror.hpp"
#include "support/zip_builder.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using http::DownloadKind;
using testing::sha1_hex;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Forty hexadecimal digits, the form that asset hashes must have. The first two, "01", become the
// object's folder in both its URL and its path.
constexpr std::string_view kHash = "0123456789abcdef0123456789abcdef01234567";

// Binary mode keeps the bytes equal to the text, so that sha1_hex of the same text matches the
// file. Truncation lets a test overwrite an earlier content with a shorter one.
void write_text(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The size is fixed at 1, which is why the expected candidates for the client and the libraries
// end in 1.
File file(std::string sha1, std::string url, std::optional<std::string> path = std::nullopt) {
  return File{std::move(sha1), 1, std::move(url), std::move(path)};
}

// Leaves the rules unset. A test that wants a library limited to some system sets them on the
// result.
Library library(std::string name, std::optional<File> artifact, std::optional<Classifiers> classifiers = std::nullopt) {
  Library lib;
  lib.name = std::move(name);
  lib.downloads = LibraryDownloads{std::move(artifact), std::move(classifiers)};
  return lib;
}

// Describes version 1.12.2 with nothing but a client jar. Its hash is that of the text "client",
// so a test decides whether the jar is planned by what it writes to versions/1.12.2/1.12.2.jar.
class DownloadPlanningTest : public ::testing::Test {
 protected:
  DownloadPlanningTest() {
    config.game_dir = dir.path();
    config.game_version = "1.12.2";
    config.endpoints.asset_objects_base = "https://objects.example/";
    meta.id = "1.12.2";
    meta.downloads.client = file(sha1_hex("client"), "https://x/client.jar");
  }

  // Empties natives first, because collect_downloads gets it by reference as an output and a test
  // may call this several times. What natives holds afterwards belongs to the latest call.
  Result<std::vector<DownloadCandidate>> collect(bool natives_empty) {
    natives.clear();
    return collect_downloads(index, meta, runtime, dir.path() / "runtimes/jre", config, natives_empty, natives);
  }

  fs::path libraries() const { return dir.path() / "libraries"; }

  testing::TempDir dir;
  GameConfig config;
  VersionMeta meta;
  AssetIndexFile index;
  std::map<std::string, JavaRuntimeFile> runtime;
  std::vector<NativeArchive> natives;
};

// One source of each sort is filled, and the whole candidates are compared, so both the order of
// the sources and each field count.
TEST_F(DownloadPlanningTest, CandidatesInOrderClientAssetsLibrariesRuntime) {
  // The virtual_ flag shows up again in the expected kind, asset(true, false); map_to_resources
  // stays unset and gives the false.
  index.objects["icons/a.png"] = AssetObject{std::string(kHash), 3};
  index.virtual_ = true;
  meta.libraries.push_back(library("a:b:1", file("s1", "https://x/b.jar", "a/b/1/b-1.jar")));
  // A "directory" entry has nothing to fetch, and neither has the "link" below. Of the three
  // runtime entries only bin/java becomes a candidate.
  runtime["bin"] = JavaRuntimeFile{"directory", std::nullopt, std::nullopt, std::nullopt};
  runtime["bin/java"] = JavaRuntimeFile{"file", JavaRuntimeFileDownloads{std::nullopt, FileMap{"s2", 5, "https://x/java"}}, true, std::nullopt};
  runtime["bin/jar"] = JavaRuntimeFile{"link", std::nullopt, std::nullopt, std::string("java")};

  auto candidates = collect(true);
  ASSERT_TRUE(candidates) << candidates.error().debug();
  // For the asset, the base URL is followed by "01/" and the full hash, and the path repeats that
  // under assets/objects.
  EXPECT_THAT(*candidates,
              ElementsAre(DownloadCandidate{sha1_hex("client"), "https://x/client.jar",
                                            dir.path() / "versions/1.12.2/1.12.2.jar", DownloadKind::library(), 1},
                          DownloadCandidate{std::string(kHash),
                                            "https://objects.example/01/" + std::string(kHash),
                                            dir.path() / "assets/objects/01" / std::string(kHash),
                                            DownloadKind::asset(true, false), 3},
                          DownloadCandidate{"s1", "https://x/b.jar", libraries() / "a/b/1/b-1.jar", DownloadKind::library(), 1},
                          DownloadCandidate{"s2", "https://x/java", dir.path() / "runtimes/jre/bin/java", DownloadKind::java(), 5}));
  EXPECT_THAT(natives, IsEmpty());
}

// Takes the client jar through three states on disk: equal to its hash, different from it, and not
// readable as a file.
TEST_F(DownloadPlanningTest, ClientJarCandidateOnlyWhenMissingOrChanged) {
  const fs::path jar = dir.path() / "versions/1.12.2/1.12.2.jar";
  write_text(jar, "client");
  auto candidates = collect(false);
  ASSERT_TRUE(candidates);
  EXPECT_THAT(*candidates, IsEmpty());

  write_text(jar, "changed");
  candidates = collect(false);
  ASSERT_TRUE(candidates);
  ASSERT_EQ(candidates->size(), 1u);
  // Planning and needs_download must agree: a jar planned because its content changed also yields
  // a job.
  EXPECT_TRUE(needs_download(candidates->front()));

  // A jar that is there but cannot be read fails the planning.
  fs::remove(jar);
  // A folder at the jar's path exists but has no content to hash. The old file has to go first,
  // since a folder cannot be created over it. In contrast, needs_download answers an unreadable
  // file with a job, as the NeedsDownload test shows.
  fs::create_directories(jar);
  candidates = collect(false);
  ASSERT_FALSE(candidates);
  EXPECT_EQ(candidates.error().kind(), TarnwickError::Kind::IO);
}

// While the natives folder is empty, a library's archive for the current system takes the place of
// its artifact and is also listed in natives. Afterwards the artifact alone is planned.
TEST_F(DownloadPlanningTest, NativeArchivesFollowThePlatformAndTheNativesFolder) {
  const auto natives_for = [](std::string_view system) { return file("n-" + std::string(system), "https://x/" + std::string(system), "n/" + std::string(system) + ".jar"); };
  Classifiers both;
  both.natives_linux = natives_for("linux");
  both.natives_windows = natives_for("windows");
  // Native files without a path cannot be placed, so this library falls back to its artifact even
  // on the first run. That is why "fallback" stands in each expected list and "np" in none.
  Classifiers windows_without_path;
  windows_without_path.natives_windows = file("np", "https://x/np");
  windows_without_path.natives_linux = file("np", "https://x/np");
  meta.libraries = {
      library("with:artifact:1", file("art", "https://x/art", "art.jar"), both),
      library("natives:only:1", std::nullopt, both),
      library("no:path:1", file("fallback", "https://x/fallback", "fallback.jar"), windows_without_path),
  };
  // The only rule allows macOS, so on Linux and Windows the library is left out and "mac" is never
  // expected.
  Library mac_only = library("mac:only:1", file("mac", "https://x/mac", "mac.jar"));
  mac_only.rules = std::vector<Rule>{Rule{RuleAction::Allow, Os{OsName::Osx, std::nullopt}, std::nullopt}};
  meta.libraries.push_back(mac_only);
  write_text(dir.path() / "versions/1.12.2/1.12.2.jar", "client");

  // The two lists are compared in order and with duplicates: two libraries share one native file,
  // and "n-linux" is expected twice in both.
  struct Case {
    const Platform* platform;
    bool natives_empty;
    std::vector<std::string> sha1s;  // of the candidates
    std::vector<std::string> archives;
  };
  // "natives:only:1" has no artifact, so it adds nothing to the later runs: three candidates on
  // the first run become two.
  const Case cases[] = {
      {&Platform::linux(), true, {"n-linux", "n-linux", "fallback"}, {"n-linux", "n-linux"}},
      {&Platform::windows(), true, {"n-windows", "n-windows", "fallback"}, {"n-windows", "n-windows"}},
      // Once the natives folder holds anything, only artifacts count.
      {&Platform::linux(), false, {"art", "fallback"}, {}},
      {&Platform::windows(), false, {"art", "fallback"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.platform->os_name) + (c.natives_empty ? " first" : " later"));
    config.platform = *c.platform;
    auto candidates = collect(c.natives_empty);
    ASSERT_TRUE(candidates);
    std::vector<std::string> sha1s;
    for (const auto& candidate : *candidates) sha1s.push_back(candidate.sha1);
    EXPECT_EQ(sha1s, c.sha1s);
    std::vector<std::string> archives;
    for (const auto& archive : natives) {
      archives.push_back(archive.sha1);
      // The archive's path is compared as text, already joined to the libraries folder.
      EXPECT_EQ(archive.path, (libraries() / "n" / (std::string(c.platform->os_name) + ".jar")).string());
      EXPECT_EQ(archive.url, "https://x/" + std::string(c.platform->os_name));
    }
    EXPECT_EQ(archives, c.archives);
  }
}

// Paths from version and runtime documents are brought under their own folder instead of being
// refused. Parent steps, a drive and a leading slash are dropped, and backslashes separate
// folders.
TEST_F(DownloadPlanningTest, DocumentPathsStayInsideTheirFolders) {
  // An absolute path that already lies in the libraries folder has to come through unchanged, not
  // be joined to that folder a second time.
  const std::string inside = (libraries() / "net/forge/patched.jar").string();
  meta.libraries = {
      library("a:b:1", file("1", "u", "../../../../etc/evil.jar")),
      library("a:b:2", file("2", "u", "C:\\Windows\\evil.dll")),
      library("a:b:3", file("3", "u", inside)),  // absolute, as installers store them
      library("a:b:4", file("4", "u", "/etc/evil.jar")),
  };
  runtime["../../bin/java"] = JavaRuntimeFile{"file", JavaRuntimeFileDownloads{std::nullopt, FileMap{"5", 1, "u"}}, true, std::nullopt};
  write_text(dir.path() / "versions/1.12.2/1.12.2.jar", "client");
  auto candidates = collect(false);
  ASSERT_TRUE(candidates);
  std::vector<fs::path> paths;
  for (const auto& candidate : *candidates) paths.push_back(candidate.path);
  // "../../../../etc/evil.jar" and "/etc/evil.jar" both end up at etc/evil.jar under libraries,
  // and both stay in the list: equal library paths are not merged here.
  EXPECT_THAT(paths, ElementsAre(libraries() / "etc/evil.jar", libraries() / "Windows/evil.dll", fs::path(inside),
                                 libraries() / "etc/evil.jar", dir.path() / "runtimes/jre/bin/java"));
}

// The hash becomes a folder name and a file name, so a malformed one fails the whole planning
// rather than skipping the asset.
TEST_F(DownloadPlanningTest, AssetHashesMustBeFortyHexadecimalDigits) {
  // In turn: too short, a path, 41 digits, and 40 characters of which 39 are no hexadecimal
  // digits. The last one shows that checking the length is not enough.
  const std::string hashes[] = {"ab", "../../../../../../tmp/x", std::string(kHash) + "0", std::string(39, 'g') + "0"};
  for (const std::string& hash : hashes) {
    SCOPED_TRACE(hash);
    index.objects = {{"a", AssetObject{hash, 1}}};
    auto candidates = collect(false);
    ASSERT_FALSE(candidates);
    EXPECT_EQ(candidates.error().display(),
              "Could not parse: asset object \"a\": hash \"" + hash + "\" is not 40 hexadecimal digits");
  }
}

// A whole archive's bytes; with `comment`, its end record carries that comment.
std::string zip_bytes(const fs::path& scratch, const std::string& comment = {}) {
  // Writes the archive to scratch and reads it back, so a second call with the same scratch path
  // leaves the bytes returned earlier untouched.
  testing::write_zip(scratch, {{"a.txt", "alpha"}, {"META-INF/MANIFEST.MF", "Manifest-Version: 1.0\n"}});
  std::string bytes = testing::read_file(scratch);
  // The last two bytes of an archive without a comment are the comment's length, low byte first. A
  // comment of 18 characters sets them to 18 and 0; one longer than 65535 would not fit. This
  // relies on write_zip adding no comment itself.
  bytes[bytes.size() - 2] = static_cast<char>(comment.size() & 0xFF);
  bytes[bytes.size() - 1] = static_cast<char>(comment.size() >> 8);
  return bytes + comment;
}

TEST_F(DownloadPlanningTest, NeedsDownload) {
  const fs::path present = dir.path() / "present";
  write_text(present, "content");
  const fs::path unreadable = dir.path() / "folder";
  fs::create_directories(unreadable);
  const std::string archive = zip_bytes(dir.path() / "scratch.zip");
  const auto file_with = [&](const std::string& name, const std::string& content) {
    write_text(dir.path() / name, content);
    return dir.path() / name;
  };
  const fs::path empty = file_with("empty.txt", "");
  const fs::path whole_jar = file_with("whole.jar", archive);
  // The comment itself ends in the four bytes that open an end record. A search from the end of
  // the file meets these first and must go on to the real record.
  const fs::path commented_jar = file_with("commented.jar", zip_bytes(dir.path() / "scratch.zip", "built by hand PK\x05\x06"));
  // The end record takes 22 bytes when it has no comment, so losing 10 leaves it incomplete.
  const fs::path cut_jar = file_with("cut.jar", archive.substr(0, archive.size() - 10));
  // The text is longer than 22 bytes, so it is rejected for having no end record and not merely
  // for its length.
  const fs::path text_jar = file_with("text.jar", "not an archive at all, but long enough to hold a record");
  const fs::path empty_jar = file_with("empty.jar", "");
  const fs::path folder_jar = dir.path() / "folder.jar";
  fs::create_directories(folder_jar);
  const auto candidate = [](std::string sha1, std::string url, fs::path path, std::uint64_t size = 0) {
    return DownloadCandidate{std::move(sha1), std::move(url), std::move(path), DownloadKind::library(), size};
  };
  // The job field says whether a download is expected; when it is, the job is compared with the
  // candidate's own fields.
  struct Case {
    const char* name;
    DownloadCandidate candidate;
    bool job;
  };
  // Without a URL there is no job even for a missing file, as there is nowhere to fetch it from.
  const Case cases[] = {
      {"no url", candidate("", "", dir.path() / "missing"), false},
      {"missing", candidate("", "https://x", dir.path() / "missing"), true},
      {"missing, of a declared size", candidate("", "https://x", dir.path() / "missing", 22), true},
      {"present without sha1", candidate("", "https://x", present), false},
      {"present and equal", candidate(sha1_hex("content"), "https://x", present), false},
      {"present and different", candidate(sha1_hex("other"), "https://x", present), true},
      {"present but unreadable", candidate(sha1_hex("other"), "https://x", unreadable), true},
      {"without sha1: empty", candidate("", "https://x", empty), true},
      {"without sha1: unreadable", candidate("", "https://x", unreadable), true},
      {"without sha1: a whole jar", candidate("", "https://x", whole_jar), false},
      {"without sha1: a whole jar with a comment", candidate("", "https://x", commented_jar), false},
      {"without sha1: a jar cut short", candidate("", "https://x", cut_jar), true},
      {"without sha1: a jar that is no archive", candidate("", "https://x", text_jar), true},
      {"without sha1: an empty jar", candidate("", "https://x", empty_jar), true},
      {"without sha1: a folder named as a jar", candidate("", "https://x", folder_jar), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto job = needs_download(c.candidate);
    ASSERT_EQ(job.has_value(), c.job);
    if (job) {
      EXPECT_EQ(job->url, c.candidate.url);
      EXPECT_EQ(job->path, c.candidate.path);
      EXPECT_EQ(job->sha1, c.candidate.sha1);  // checked by the downloader
      EXPECT_EQ(job->kind, c.candidate.kind);
      // The downloader stops a body past it; 0 is no declared size.
      EXPECT_EQ(job->size, c.candidate.size ? std::optional(c.candidate.size) : std::nullopt);
    }
  }
}

// The result holds positions in the list, not candidates. For {5, 1, 9, 5, 0, 9, 0} the nines at 2
// and 5 come first, then the fives at 0 and 3, then the 1 at position 1, and the unknown sizes at
// 4 and 6 come last.
TEST(LargestFirst, OrdersBySizeKeepingTiesInListOrder) {
  const struct {
    const char* name;
    std::vector<std::uint64_t> sizes;
    std::vector<std::size_t> order;
  } cases[] = {
      {"empty", {}, {}},
      {"mixed, with ties and unknown sizes", {5, 1, 9, 5, 0, 9, 0}, {2, 5, 0, 3, 1, 4, 6}},
      {"already descending", {3, 2, 1}, {0, 1, 2}},
      {"ascending", {1, 2, 3}, {2, 1, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<DownloadCandidate> candidates;
    for (const std::uint64_t size : c.sizes) {
      DownloadCandidate candidate;
      candidate.size = size;
      candidates.push_back(candidate);
    }
    EXPECT_EQ(largest_first(candidates), c.order);
  }
}

// Names that share an object share its one download, in the order of their first name.
TEST_F(DownloadPlanningTest, NamesOfOneObjectGiveOneCandidate) {
  const std::string other(40, 'f');
  // A thousand names point to one hash and must collapse into a single candidate.
  for (int i = 0; i < 1000; ++i) index.objects["sounds/" + std::to_string(i) + ".ogg"] = AssetObject{std::string(kHash), 3};
  index.objects["sounds/other.ogg"] = AssetObject{other, 4};
  index.objects["sounds/zz.ogg"] = AssetObject{other, 4};
  write_text(dir.path() / "versions/1.12.2/1.12.2.jar", "client");

  auto candidates = collect(false);
  ASSERT_TRUE(candidates) << candidates.error().debug();
  std::vector<std::string> hashes;
  for (const auto& candidate : *candidates) hashes.push_back(candidate.sha1);
  // "sounds/0.ogg" comes before "sounds/other.ogg", so kHash is first. The second name of the
  // other object, "sounds/zz.ogg", adds nothing.
  EXPECT_THAT(hashes, ElementsAre(std::string(kHash), other));
}

// Runs copy_legacy_assets repeatedly over the same folders, so each step starts from the copies
// that the steps before it left.
TEST_F(DownloadPlanningTest, LegacyAssetCopies) {
  const std::string hash = sha1_hex("sound");
  // The copies are made from the object store, so the object must be there under the first two
  // digits of its hash.
  write_text(dir.path() / "assets/objects" / hash.substr(0, 2) / hash, "sound");
  config.profile_dir = ProfileDir{"p", dir.path() / "profiles"};
  index.objects["sounds/a.ogg"] = AssetObject{hash, 5};
  index.objects["sounds/same.ogg"] = AssetObject{hash, 5};
  const fs::path folder = dir.path() / "assets/virtual/legacy";
  const fs::path legacy = folder / "sounds/a.ogg";
  const fs::path resources = dir.path() / "profiles/p/resources";

  // Only an index with either flag has copies.
  copy_legacy_assets(index, config);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(fs::exists(resources));

  index.virtual_ = true;
  index.map_to_resources = true;
  copy_legacy_assets(index, config);
  EXPECT_EQ(testing::read_file(legacy), "sound");
  EXPECT_EQ(testing::read_file(folder / "sounds/same.ogg"), "sound");
  // With virtual_ cleared, map_to_resources alone sends the copies to the resources folder of
  // profile "p".
  index.virtual_.reset();
  copy_legacy_assets(index, config);
  EXPECT_EQ(testing::read_file(resources / "sounds/a.ogg"), "sound");
  index.virtual_ = true;
  index.map_to_resources.reset();

  // A copy with the object's content stays as it is; another content is replaced.
  const auto old_time = fs::last_write_time(legacy) - std::chrono::hours(1);
  // Setting the time an hour back makes a rewrite visible: writing the file again would give it a
  // current time, even with the same content.
  fs::last_write_time(legacy, old_time);
  copy_legacy_assets(index, config);
  EXPECT_EQ(fs::last_write_time(legacy), old_time);
  write_text(legacy, "changed");
  copy_legacy_assets(index, config);
  EXPECT_EQ(testing::read_file(legacy), "sound");

  // Names never lead out of the copies' folder.
  index.objects["../../../escape.ogg"] = AssetObject{hash, 5};
  copy_legacy_assets(index, config);
  // The three parent steps are dropped from "../../../escape.ogg", and the copy lands directly in
  // the legacy folder.
  EXPECT_EQ(testing::read_file(folder / "escape.ogg"), "sound");
}

}  // namespace
}  // namespace tarnwick
