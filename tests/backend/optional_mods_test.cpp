/*
 * Checks how apply_optional_mods brings the files in a profile's mods folder in line with a list
 * of mods. A mod's state is its file name: a.jar when enabled, a.jar.ignored when disabled. The
 * tests write a small tree, make the call and mostly compare the whole tree afterwards, so a lost
 * or stray file shows up. File contents differ between the two forms, which tells which copy
 * survived.
 */
#include "helpers/optional_mods.hpp"

#include <gtest/gtest.h>

#include "support/profile_files.hpp"
#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using testing::Files;
using testing::read_files;
using testing::write_files;

TEST(OptionalMods, RenamesEachModToItsWantedForm) {
  struct Case {
    std::string name;
    Files before;
    std::vector<OptionalMod> mods;
    Files after;
  };
  // With no listed copies given, the form opposite to the wanted one wins when both exist:
  // enabling a.jar moves the ignored "new" over the plain "old". Entries are applied in order, so
  // true and then false for a.jar first changes nothing and then renames it. A name with a
  // separator, a colon or a null byte, an empty name and ".." are skipped. Joined to mods, "../x"
  // would otherwise reach the file x in the profile folder itself.
  const std::vector<Case> cases = {
      {"enabled, only ignored on disk",
       {{"mods/a.jar.ignored", "A"}},
       {{"a.jar", true}},
       {{"mods/a.jar", "A"}}},
      {"disabled, only plain on disk",
       {{"mods/a.jar", "A"}},
       {{"a.jar", false}},
       {{"mods/a.jar.ignored", "A"}}},
      {"enabled, both on disk: the ignored one wins",
       {{"mods/a.jar", "old"}, {"mods/a.jar.ignored", "new"}},
       {{"a.jar", true}},
       {{"mods/a.jar", "new"}}},
      {"disabled, both on disk: the plain one wins",
       {{"mods/a.jar", "new"}, {"mods/a.jar.ignored", "old"}},
       {{"a.jar", false}},
       {{"mods/a.jar.ignored", "new"}}},
      {"on disk in neither form",
       {{"mods/b.jar", "B"}},
       {{"a.jar", true}, {"c.jar", false}},
       {{"mods/b.jar", "B"}}},
      {"already in the wanted forms",
       {{"mods/a.jar", "A"}, {"mods/b.jar.ignored", "B"}},
       {{"a.jar", true}, {"b.jar", false}},
       {{"mods/a.jar", "A"}, {"mods/b.jar.ignored", "B"}}},
      {"the same mod twice: the last entry decides",
       {{"mods/a.jar", "A"}},
       {{"a.jar", true}, {"a.jar", false}},
       {{"mods/a.jar.ignored", "A"}}},
      {"names that are not plain are passed over",
       {{"x", "X"}, {"mods/sub/y", "Y"}, {"mods/C:z", "Z"}},
       {{"../x", false},
        {"..\\x", false},
        {"C:z", false},
        {"sub/y", false},
        {"..", false},
        {"", false},
        {std::string("x\0y", 3), false}},
       {{"x", "X"}, {"mods/sub/y", "Y"}, {"mods/C:z", "Z"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarnwick::testing::TempDir dir;
    write_files(dir.path(), c.before);
    // Skipped names and mods that are not on disk still count as success.
    ASSERT_TRUE(apply_optional_mods(dir.path(), c.mods));
    EXPECT_EQ(read_files(dir.path()), c.after);
  }
}

// Both forms on disk and one of them holding the listed content: that one is kept in the wanted
// form, the other is removed.
TEST(OptionalMods, BothFormsOnDiskKeepTheListedOne) {
  struct Case {
    std::string name;
    OptionalMod mod;
    std::vector<std::string> listed;  // below the folder
    Files after;
  };
  // Every case starts from this tree, and each content names the form its copy began in.
  const Files before = {{"mods/a.jar", "plain"}, {"mods/a.jar.ignored", "twin"}};
  // Being listed outweighs the rule that the opposite form wins. Enabled with the plain copy
  // listed, a.jar stays "plain" and the twin goes. Disabled with the plain copy listed, "plain" is
  // moved over the twin. When both are listed, the copy already in the wanted form stays. When
  // neither is, the opposite form wins as before, so enabling gives "twin".
  const std::vector<Case> cases = {
      {"enabled, the plain one listed", {"a.jar", true}, {"mods/a.jar"}, {{"mods/a.jar", "plain"}}},
      {"enabled, the twin listed", {"a.jar", true}, {"mods/a.jar.ignored"}, {{"mods/a.jar", "twin"}}},
      {"disabled, the twin listed", {"a.jar", false}, {"mods/a.jar.ignored"},
       {{"mods/a.jar.ignored", "twin"}}},
      {"disabled, the plain one listed", {"a.jar", false}, {"mods/a.jar"},
       {{"mods/a.jar.ignored", "plain"}}},
      {"both listed", {"a.jar", true}, {"mods/a.jar", "mods/a.jar.ignored"}, {{"mods/a.jar", "plain"}}},
      {"another mod listed", {"a.jar", true}, {"mods/b.jar"}, {{"mods/a.jar", "twin"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tarnwick::testing::TempDir dir;
    write_files(dir.path(), before);
    ListedCopies listed;
    // The listed copies are registered by full path, while the table gives them relative to the
    // profile folder.
    for (const auto& path : c.listed) listed.add(dir.path() / path);
    ASSERT_TRUE(apply_optional_mods(dir.path(), {c.mod}, listed));
    EXPECT_EQ(read_files(dir.path()), c.after);
  }
}

TEST(OptionalMods, CreatesTheModsFolderWithItsParents) {
  tarnwick::testing::TempDir dir;
  const fs::path profile = dir.path() / "profiles" / "survie";
  // An empty list of mods still has to leave a mods folder behind.
  ASSERT_TRUE(apply_optional_mods(profile, {}));
  EXPECT_TRUE(fs::is_directory(profile / "mods"));
}

TEST(OptionalMods, FailuresAreIoErrors) {
  tarnwick::testing::TempDir dir;
  // The profile path is a file, so mods cannot be created in it. The error names the mods folder,
  // not the file that is in the way.
  write_files(dir.path(), {{"blocked", "a file where the profile folder should be"}});
  auto blocked = apply_optional_mods(dir.path() / "blocked", {});
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), AppError::Kind::IO);
  EXPECT_EQ(blocked.error().display(),
            "Not a directory (os error 20) (" + (dir.path() / "blocked" / "mods").string() + ")");

  // The second rename meets a folder in its way: the first stays done, the third is not tried.
  write_files(dir.path(), {{"mods/a.jar", "A"},
                           {"mods/b.jar", "B"},
                           {"mods/b.jar.ignored/keep", "K"},
                           {"mods/c.jar", "C"}});
  // A file cannot be renamed onto a folder, so b.jar fails. The error names the source of the
  // rename. Only the end of its text is checked, which leaves the system's wording open.
  auto stopped =
      apply_optional_mods(dir.path(), {{"a.jar", false}, {"b.jar", false}, {"c.jar", false}});
  ASSERT_FALSE(stopped);
  EXPECT_EQ(stopped.error().kind(), AppError::Kind::IO);
  EXPECT_TRUE(stopped.error().display().ends_with("(" + (dir.path() / "mods" / "b.jar").string() + ")"))
      << stopped.error().display();
  // Nothing is rolled back: a.jar keeps its new name although the call failed. The blocked file is
  // still there from the first half, which used the same folder.
  EXPECT_EQ(read_files(dir.path()), (Files{{"blocked", "a file where the profile folder should be"},
                                           {"mods/a.jar.ignored", "A"},
                                           {"mods/b.jar", "B"},
                                           {"mods/b.jar.ignored/keep", "K"},
                                           {"mods/c.jar", "C"}}));
}

}  // namespace
}  // namespace vv
