/*
 * Tests the pieces that turn a mod loader installer into usable data: coordinates for files packed
 * in its archive, the variable map its entries are merged into, and the conversion of its
 * libraries into downloads. The conversion test parses JSON into a library, converts it and
 * flattens the result to one line of text for comparison. The names seen so far are shared by the
 * conversions of one pass, so the order of the calls decides which library of a given name is
 * used.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "minecraft/loader/installer_data.hpp"
#include "minecraft/loader/installer_libraries.hpp"
#include "support/samples.hpp"
#include "util/json/document.hpp"
#include "util/path_text.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

TEST(InstallerData, DataFileCoordinates) {
  struct Case {
    std::string_view entry;
    std::string_view forge;
  };
  for (const auto& c : {
           // The name runs from the last slash to the first dot, the extension from the last dot
           // to the end, so client.tar.lzma gives client@lzma and loses the middle part. Without a
           // dot the whole name serves as both, as in notes@notes. An entry ending in a slash
           // leaves both parts empty.
           Case{"data/client.lzma", "tarnwick:forge-installer-extracts:1.20.1:client@lzma"},
           Case{"data/client.tar.lzma", "tarnwick:forge-installer-extracts:1.20.1:client@lzma"},
           Case{"notes", "tarnwick:forge-installer-extracts:1.20.1:notes@notes"},
           Case{"a/b/.hidden", "tarnwick:forge-installer-extracts:1.20.1:@hidden"},
           Case{"data/", "tarnwick:forge-installer-extracts:1.20.1:@"},
       }) {
    EXPECT_EQ(data_file_coordinate(kForgeRepository, "1.20.1", c.entry), c.forge) << c.entry;
  }
  EXPECT_EQ(data_file_coordinate(kNeoForgeRepository, "1.21.1", "data/client.lzma"),
            "tarnwick:neoforge-installer-extracts:1.21.1:client@lzma");
}

TEST(InstallerData, OnlySlashValuesAreUnpacked) {
  testing::TempDir dir;
  // None of these values names an archive entry, so the (missing) archive is never opened.
  DataMap data{{"A", {"[g:a:1:mappings@txt]", "/data/server.lzma"}},
               {"B", {"'quoted'", ""}},
               {"C", {"", "/x"}},
               {"D", {"relative/data.lzma", ""}}};
  // A and C have a slash only at the start of their second, server value. The map staying equal
  // shows that only the client value decides whether an entry is unpacked.
  const DataMap before = data;
  auto extracted =
      extract_data_files(kForgeRepository, dir.path() / "missing.jar", "1.20.1", dir.path(), data);
  ASSERT_TRUE(extracted) << extracted.error().debug();
  EXPECT_EQ(data, before);

  // With a client value that does start with a slash the archive has to be opened, so the missing
  // jar now surfaces as an IO error.
  data["E"] = {"/data/client.lzma", ""};
  auto failed =
      extract_data_files(kForgeRepository, dir.path() / "missing.jar", "1.20.1", dir.path(), data);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error().kind(), TarnwickError::Kind::IO);
}

TEST(InstallerData, BuiltInsUnderTheInstallersOwnEntries) {
  const fs::path game_dir = "/games/data";
  // The last argument names both the folder under versions and the jar inside it, while the plain
  // game version only fills MINECRAFT_VERSION.
  const DataMap builtins = builtin_installer_data(game_dir, "1.20.1", "1.20.1-forge");
  EXPECT_EQ(
      builtins,
      (DataMap{{"SIDE", {"client", ""}},
               {"MINECRAFT_VERSION", {"1.20.1", ""}},
               {"ROOT", {"/games/data", ""}},
               {"LIBRARY_DIR", {"/games/data/libraries", ""}},
               {"MINECRAFT_JAR", {"/games/data/versions/1.20.1-forge/1.20.1-forge.jar", ""}}}));

  EXPECT_EQ(merged_installer_data(builtins, std::nullopt), builtins);
  // An installer entry replaces the whole built-in pair rather than one side of it. SIDE exists
  // already and BINPATCH is new, so five built-ins become six entries.
  const DataMap merged = merged_installer_data(
      builtins, DataMap{{"SIDE", {"server", "s"}}, {"BINPATCH", {"[g:a:1]", "[g:a:2]"}}});
  EXPECT_EQ(merged.size(), 6u);
  EXPECT_EQ(merged.at("SIDE"), (Data{"server", "s"}));
  EXPECT_EQ(merged.at("BINPATCH"), (Data{"[g:a:1]", "[g:a:2]"}));
  EXPECT_EQ(merged.at("ROOT"), builtins.at("ROOT"));
}

// A parse failure is recorded as a test failure, and an empty library is returned so that the
// remaining cases still run.
LoaderLibrary library_from(std::string_view json) {
  auto library = json::parse_document<LoaderLibrary>(json);
  EXPECT_TRUE(library) << json << ": " << (library ? "" : library.error().display());
  return library ? *library : LoaderLibrary{};
}

// "<url> | <path below LIB> | <sha1> | <size>", or "nothing".
std::string converted(std::string_view json, InstallerLibraryPass& pass) {
  // The conversion also records the library's name in the pass, so a second call with the same
  // name and pass gives "nothing".
  auto library = convert_installer_library(library_from(json), pass);
  if (!library) return "nothing";
  // A converted library is reduced to a single artifact: conditions, extraction rules and natives
  // must be gone. The lines below dereference downloads, artifact and path directly, so each
  // converted library has to carry them.
  EXPECT_FALSE(library->rules || library->extract || library->natives);
  EXPECT_FALSE(library->downloads->classifiers);
  const File& file = *library->downloads->artifact;
  std::string path = *file.path;
  const std::string prefix = path_text(pass.libraries) + "/";
  // A path outside the libraries folder keeps its full text and so fails the comparison instead of
  // passing as LIB.
  if (path.starts_with(prefix)) path = "LIB/" + path.substr(prefix.size());
  return file.url + " | " + path + " | " + file.sha1 + " | " + std::to_string(file.size);
}

TEST(InstallerLibraries, Conversion) {
  struct Case {
    std::string_view library;
    std::string_view expected;
  };
  // A library's own url is joined to its Maven path with a slash even if it ends in one, hence the
  // double slash for g:b:1. It also takes precedence over a download entry, whose hash and size
  // are then dropped, as g:j:1 shows. A name without a version, a download without a path, or no
  // source at all yields nothing. The parent steps in ../../../i.jar are discarded, which keeps
  // the file below the libraries folder.
  const std::vector<Case> cases{
      {R"({"name": "g:a:1", "url": "https://repo"})",
       "https://repo/g/a/1/a-1.jar | LIB/g/a/1/a-1.jar |  | 0"},
      {R"({"name": "g:b:1", "url": "https://repo/", "sha1": "ab", "size": 5})",
       "https://repo//g/b/1/b-1.jar | LIB/g/b/1/b-1.jar | ab | 5"},
      {R"({"name": "g:c", "url": "https://repo"})", "nothing"},
      {R"({"name": "g:d:1", "downloads": {"artifact": {"url": "https://d", "path": "x/d.jar", "sha1": "dd",
           "size": 4}}})",
       "https://d | LIB/x/d.jar | dd | 4"},
      // An own SHA-1 wins, with the own size (0 without one).
      {R"({"name": "g:e:1", "sha1": "own", "downloads": {"artifact": {"url": "https://e", "path": "e.jar",
           "sha1": "ee", "size": 4}}})",
       "https://e | LIB/e.jar | own | 0"},
      {R"({"name": "g:f:1", "downloads": {"artifact": {"url": "https://f", "sha1": "ff", "size": 4}}})",
       "nothing"},
      {R"({"name": "g:g:1", "downloads": {"classifiers": {}}})", "nothing"},
      {R"({"name": "g:h:1"})", "nothing"},
      {R"({"name": "g:i:1", "downloads": {"artifact": {"url": "", "path": "../../../i.jar", "sha1": "", "size": 0}}})",
       " | LIB/i.jar |  | 0"},
      {R"({"name": "g:j:1", "url": "https://repo", "downloads": {"artifact": {"url": "https://j", "path": "j.jar",
           "sha1": "jj", "size": 4}}})",
       "https://repo/g/j/1/j-1.jar | LIB/g/j/1/j-1.jar |  | 0"},
  };
  std::set<std::string> seen;
  // The pass works on the set declared above, not on a copy, which is why the names can be counted
  // at the end.
  InstallerLibraryPass pass{seen, "/games/data/libraries", false};
  for (const auto& c : cases) EXPECT_EQ(converted(c.library, pass), c.expected) << c.library;

  // Every name is now taken, those left out included.
  for (const auto& c : cases) EXPECT_EQ(converted(c.library, pass), "nothing") << c.library;
  // Ten cases with ten different names give ten entries; the second round adds none.
  EXPECT_EQ(seen.size(), cases.size());
}

TEST(InstallerLibraries, LoaderProfileFirstThenInstallerEachNameOnce) {
  CustomMeta profile;
  // The second library has no source and yields nothing, but it still takes its name. The
  // installer's g:left-out:1, which does have a url, is therefore skipped as well.
  profile.libraries = {library_from(R"({"name": "g:shared:1", "url": "https://loader"})"),
                       library_from(R"({"name": "g:left-out:1"})"),
                       library_from(R"({"name": "g:loader:1", "url": "https://loader"})")};
  Installer installer;
  installer.libraries = {library_from(R"({"name": "g:processor:1", "url": "https://installer"})"),
                         library_from(R"({"name": "g:shared:1", "url": "https://installer"})"),
                         library_from(R"({"name": "g:left-out:1", "url": "https://installer"})"),
                         library_from(R"({"name": "g:processor:1", "url": "https://again"})")};
  std::vector<std::string> lines;
  // Only libraries that come from the installer are marked skip_args. The shared one was taken
  // from the profile first, so it keeps the loader's address and stays unmarked.
  for (const auto& library : installer_loader_libraries(profile, installer, "/l")) {
    lines.push_back(library.name + " " + library.downloads->artifact->url +
                    (library.skip_args ? " skip" : ""));
  }
  EXPECT_THAT(lines,
              ElementsAre("g:shared:1 https://loader/g/shared/1/shared-1.jar",
                          "g:loader:1 https://loader/g/loader/1/loader-1.jar",
                          "g:processor:1 https://installer/g/processor/1/processor-1.jar skip"));
}

}  // namespace
}  // namespace tarnwick
