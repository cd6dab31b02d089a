/*
 * Checks how a mod loader's profile is merged into a vanilla version document. Each profile
 * library is converted to the vanilla form, and the merge then drops vanilla libraries with the
 * same artifact id, appends the converted ones, adds the arguments and replaces the main class.
 * Dropping looks at the profile's own entries and not at the converted ones, so an entry that
 * cannot be converted still removes its vanilla counterpart. The small cases use made-up names;
 * the last test repeats the merge with real documents.
 */
#include "minecraft/loader/profile_merge.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

std::vector<std::string> names_of(const std::vector<Library>& libraries) {
  std::vector<std::string> names;
  for (const Library& library : libraries) names.push_back(library.name);
  return names;
}

Library vanilla_library(std::string name) {
  Library library;
  library.name = std::move(name);
  library.downloads = LibraryDownloads{
      .artifact =
          File{.sha1 = "v", .size = 1, .url = "https://vanilla/x.jar", .path = std::nullopt},
      .classifiers = std::nullopt};
  return library;
}

// The url has a default because an entry without one does not convert; passing std::nullopt
// selects that case.
LoaderLibrary loader_library(std::string name,
                             std::optional<std::string> url = "https://maven.example") {
  return LoaderLibrary{.name = std::move(name), .url = std::move(url)};
}

// Merges like the Fabric and Quilt loaders: every entry that converts is appended.
VersionMeta merged(VersionMeta meta, const CustomMeta& profile) {
  std::vector<Library> converted;
  for (const LoaderLibrary& entry : profile.libraries) {
    // An entry that does not convert is left out here, but `profile` still goes to the merge
    // whole, so it can still remove vanilla libraries.
    if (auto library = convert_profile_library(entry)) converted.push_back(std::move(*library));
  }
  merge_profile_into_meta(meta, profile, std::move(converted));
  return meta;
}

TEST(ProfileMerge, LibrariesGiveWayByArtifactId) {
  // The artifact id is the second piece of a name, between the first and second colon, and the
  // group and version play no part. In "another group", g2:lib:2.0 removes g1:lib:1.0 because both
  // say lib, and x:other:1 stays. Variants such as g:lib:1.0:natives-windows have the same second
  // piece and go with the rest. The comparison respects case, so Lib leaves lib alone.
  const struct {
    const char* what;
    std::vector<std::string> vanilla;
    std::vector<LoaderLibrary> profile;
    std::vector<std::string> expected;
  } cases[] = {
      {"another group",
       {"g1:lib:1.0", "x:other:1"},
       {loader_library("g2:lib:2.0")},
       {"x:other:1", "g2:lib:2.0"}},
      {"natives variants",
       {"g:lib:1.0", "g:keep:1", "g:lib:1.0:natives-windows", "g:lib:1.0:natives-linux@zip"},
       {loader_library("g:lib:2.0")},
       {"g:keep:1", "g:lib:2.0"}},
      {"letter case", {"g:lib:1.0"}, {loader_library("g:Lib:2.0")}, {"g:lib:1.0", "g:Lib:2.0"}},
      {"name of two pieces removes but adds nothing",
       {"x:lib:1.0", "x:b:1"},
       {loader_library("g:lib")},
       {"x:b:1"}},
      {"entry without url removes but adds nothing",
       {"g:lib:1.0", "g:b:1"},
       {loader_library("g:lib:2.0", std::nullopt)},
       {"g:b:1"}},
      {"names without a colon match each other",
       {"plain", "g:a:1"},
       {loader_library("other")},
       {"g:a:1"}},
      {"an empty artifact id matches only an empty one",
       {"g::1", "g:a:1"},
       {loader_library("h::2")},
       {"g:a:1", "h::2"}},
      {"vanilla order kept, loader entries appended in order, duplicates kept",
       {"a:x:1", "b:y:1", "c:z:1"},
       {loader_library("p:q:1"), loader_library("n:y:2"), loader_library("p:q:1")},
       {"a:x:1", "c:z:1", "p:q:1", "n:y:2", "p:q:1"}},
      {"nothing to add", {"a:x:1"}, {}, {"a:x:1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    VersionMeta meta;
    for (const auto& name : c.vanilla) meta.libraries.push_back(vanilla_library(name));
    CustomMeta profile;
    profile.libraries = c.profile;
    // Comparing the whole list of names checks order and duplicates as well as membership.
    EXPECT_EQ(names_of(merged(std::move(meta), profile).libraries), c.expected);
  }
}

TEST(ProfileMerge, KeepUnlessOverriddenLooksAtTheArtifactIdOnly) {
  // The second entry has no url and still overrides: this check does not ask whether the entry can
  // be converted.
  const std::vector<LoaderLibrary> profile = {loader_library("net.fabricmc:intermediary:1.20.1"),
                                              loader_library("org.ow2.asm:asm:9.5", std::nullopt)};
  EXPECT_FALSE(keep_unless_overridden(profile, vanilla_library("other.group:asm:1.0:natives")));
  // A name of two pieces is enough to have an artifact id.
  EXPECT_FALSE(keep_unless_overridden(profile, vanilla_library("x:intermediary")));
  EXPECT_TRUE(keep_unless_overridden(profile, vanilla_library("org.ow2.asm:asm-tree:9.5")));
  // Ids are compared as they stand, without trimming: "asm " with a space is not "asm".
  EXPECT_TRUE(keep_unless_overridden(profile, vanilla_library("org.ow2.asm:asm :9.5")));
  // A name without a colon has no artifact id, so it does not match the entry whose id is asm.
  EXPECT_TRUE(keep_unless_overridden(profile, vanilla_library("asm")));
  EXPECT_TRUE(keep_unless_overridden({}, vanilla_library("g:a:1")));
}

TEST(ProfileMerge, ConvertedLibrary) {
  // The url and the path are joined with a slash whatever the url ends in, which gives the double
  // slash expected below. Repositories' own trailing slashes are kept on purpose in the
  // comparison.
  auto plain = convert_profile_library(loader_library("g:a:1", "https://maven.example/"));
  ASSERT_TRUE(plain);
  // An entry without a hash or size gives an empty sha1 and a size of 0, not a missing artifact.
  Library expected;
  expected.name = "g:a:1";
  expected.downloads =
      LibraryDownloads{.artifact = File{.sha1 = "",
                                        .size = 0,
                                        .url = "https://maven.example//g/a/1/a-1.jar",
                                        .path = "g/a/1/a-1.jar"},
                       .classifiers = std::nullopt};
  EXPECT_EQ(*plain, expected);

  // Fills every field to show which ones count. The sha1 and size come from the entry itself, and
  // the url and path are built from its name; the other hashes and the nested downloads leave no
  // trace. The name org.ex:lib:2.0:natives@zip gives the folders org/ex/lib/2.0 and the file
  // lib-2.0-natives.zip.
  LoaderLibrary full{.name = "org.ex:lib:2.0:natives@zip",
                     .url = "https://m",
                     .md5 = "md5",
                     .sha1 = "abc123",
                     .sha256 = "x",
                     .sha512 = "y",
                     .size = 77,
                     .downloads = LibraryDownloads{
                         .artifact = File{.sha1 = "ignored", .size = 1, .url = "u", .path = "p"},
                         .classifiers = std::nullopt}};
  auto converted = convert_profile_library(full);
  ASSERT_TRUE(converted && converted->downloads && converted->downloads->artifact);
  EXPECT_EQ(*converted->downloads->artifact,
            (File{.sha1 = "abc123",
                  .size = 77,
                  .url = "https://m/org/ex/lib/2.0/lib-2.0-natives.zip",
                  .path = "org/ex/lib/2.0/lib-2.0-natives.zip"}));
  EXPECT_FALSE(converted->downloads->classifiers);
  EXPECT_FALSE(converted->rules || converted->extract || converted->natives ||
               converted->skip_args);

  EXPECT_FALSE(convert_profile_library(loader_library("g:a")));
  EXPECT_FALSE(convert_profile_library(loader_library("g:a:1", std::nullopt)));
}

TEST(ProfileMerge, ArgumentsAndMainClass) {
  VersionMeta vanilla;
  vanilla.id = "1.20.1";
  vanilla.type = "release";
  vanilla.time = "t";
  vanilla.release_time = "r";
  vanilla.main_class = "net.minecraft.client.main.Main";
  vanilla.arguments = Arguments{.game = {"--username"}, .jvm = {"-cp"}};
  // A conditional argument, to show that the merge carries structured elements over whole and not
  // just plain strings.
  const Element conditional = Class{
      .rules = {Rule{.action = RuleAction::Allow, .os = std::nullopt, .features = std::nullopt}},
      .value = Value{"-XstartOnFirstThread"}};

  CustomMeta profile;
  profile.id = "fabric-loader-0.16.9-1.20.1";
  profile.type = "snapshot";
  profile.time = "pt";
  profile.release_time = "pr";
  profile.main_class = "net.fabricmc.loader.impl.launch.knot.KnotClient";
  // The repeated --demo must come out twice: arguments are appended without removing duplicates.
  profile.arguments = LoaderArguments{.game = std::vector<Element>{"--demo", "--demo"},
                                      .jvm = std::vector<Element>{conditional, "-Dfabric=1"}};
  const VersionMeta both = merged(vanilla, profile);
  EXPECT_EQ(both.arguments, (Arguments{.game = {"--username", "--demo", "--demo"},
                                       .jvm = {"-cp", conditional, "-Dfabric=1"}}));
  EXPECT_EQ(both.main_class, profile.main_class);
  // The profile has its own id, type and times, all different from the vanilla ones, so a field
  // copied by mistake would show.
  EXPECT_EQ(both.id, "1.20.1");
  EXPECT_EQ(both.type, "release");
  EXPECT_EQ(both.time, "t");
  EXPECT_EQ(both.release_time, "r");

  // An absent list adds nothing and leaves the vanilla one as it was, for `jvm` here and for both
  // lists in the next case.
  profile.arguments = LoaderArguments{.game = std::vector<Element>{"--demo"}, .jvm = std::nullopt};
  EXPECT_EQ(merged(vanilla, profile).arguments,
            (Arguments{.game = {"--username", "--demo"}, .jvm = {"-cp"}}));
  profile.arguments = LoaderArguments{};
  EXPECT_EQ(merged(vanilla, profile).arguments, vanilla.arguments);

  // A legacy document: the profile's arguments are dropped, the main class is replaced anyway.
  VersionMeta legacy = vanilla;
  // A document counts as legacy here by having no `arguments`; the merge must not create them, nor
  // add to the single string.
  legacy.arguments.reset();
  legacy.minecraft_arguments = "--username ${auth_player_name}";
  profile.arguments =
      LoaderArguments{.game = std::vector<Element>{"--demo"}, .jvm = std::vector<Element>{"-Dx"}};
  const VersionMeta legacy_merged = merged(legacy, profile);
  EXPECT_FALSE(legacy_merged.arguments);
  EXPECT_EQ(legacy_merged.minecraft_arguments, legacy.minecraft_arguments);
  EXPECT_EQ(legacy_merged.main_class, profile.main_class);
}

TEST(ProfileMerge, RealVanillaDocumentWithTheRealFabricProfile) {
  auto vanilla =
      read_json_file<VersionMeta>(testing::samples_dir() / "version_meta" / "1.20.1.json");
  ASSERT_TRUE(vanilla) << vanilla.error().debug();
  auto profile = read_json_file<CustomMeta>(testing::samples_dir() / "fabric" /
                                            "fabric-loader-0.14.21-1.20.1.json");
  ASSERT_TRUE(profile) << profile.error().debug();

  const VersionMeta meta = merged(*vanilla, *profile);
  // All 11 profile libraries convert and none shares an artifact id with a vanilla one. The
  // vanilla list must therefore reappear unchanged at the front, which the next check compares.
  ASSERT_EQ(meta.libraries.size(), vanilla->libraries.size() + 11);
  EXPECT_TRUE(
      std::equal(vanilla->libraries.begin(), vanilla->libraries.end(), meta.libraries.begin()));
  const Library& loader = meta.libraries.back();
  EXPECT_EQ(loader.name, "net.fabricmc:fabric-loader:0.14.21");
  EXPECT_EQ(
      loader.downloads->artifact->url,
      "https://maven.fabricmc.net//net/fabricmc/fabric-loader/0.14.21/fabric-loader-0.14.21.jar");
  EXPECT_EQ(loader.downloads->artifact->path,
            "net/fabricmc/fabric-loader/0.14.21/fabric-loader-0.14.21.jar");
  EXPECT_EQ(meta.main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  ASSERT_TRUE(meta.arguments);
  EXPECT_EQ(meta.arguments->jvm.size(), vanilla->arguments->jvm.size() + 1);
  // The spaces around the class name belong to the argument and must not be trimmed.
  EXPECT_EQ(meta.arguments->jvm.back(), Element{"-DFabricMcEmu= net.minecraft.client.main.Main "});
  EXPECT_EQ(meta.arguments->game, vanilla->arguments->game);

  // Apart from those three fields the document is the vanilla one.
  VersionMeta rest = meta;
  // Puts the vanilla values back into the three fields a merge may change; any other difference
  // then fails the comparison.
  rest.libraries = vanilla->libraries;
  rest.main_class = vanilla->main_class;
  rest.arguments = vanilla->arguments;
  EXPECT_EQ(rest, *vanilla);

  // The merged document is stored and read back unchanged.
  testing::TempDir dir;
  ASSERT_TRUE(write_json_file(dir.path() / "merged.json", meta));
  auto stored = read_json_file<VersionMeta>(dir.path() / "merged.json");
  ASSERT_TRUE(stored) << stored.error().debug();
  EXPECT_EQ(*stored, meta);

  // A loader library of a vanilla artifact id replaces it with all its native variants.
  const auto lwjgl_count =
      std::count_if(vanilla->libraries.begin(), vanilla->libraries.end(),
                    [](const Library& l) { return l.name.starts_with("org.lwjgl:lwjgl:"); });
  // At least two entries are needed, or the test could not tell removing every variant from
  // removing a single one.
  ASSERT_GT(lwjgl_count, 1);
  profile->libraries.push_back(loader_library("org.lwjgl:lwjgl:9.9.9"));
  const VersionMeta replaced = merged(*vanilla, *profile);
  // The profile now has 12 libraries, its 11 and the one just added. If vanilla has 88 and 3 of
  // them are variants of lwjgl, the result is 88 - 3 + 12 = 97.
  EXPECT_EQ(replaced.libraries.size(),
            vanilla->libraries.size() - static_cast<std::size_t>(lwjgl_count) + 12);
  // The colon at the end of the prefix keeps other artifacts of the group, whose ids merely begin
  // with lwjgl, out of the count.
  EXPECT_EQ(std::count_if(replaced.libraries.begin(), replaced.libraries.end(),
                          [](const Library& l) { return l.name.starts_with("org.lwjgl:lwjgl:"); }),
            1);
  EXPECT_EQ(replaced.libraries.back().name, "org.lwjgl:lwjgl:9.9.9");
}

}  // namespace
}  // namespace tarnwick
