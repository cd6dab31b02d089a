/*
 * Tests the step that completes a Java runtime folder once its files are on disk: creating listed
 * folders, setting execute permission and making symbolic links. The fixture first writes two
 * files into a temporary folder, then each test passes a map from relative path to entry, together
 * with a platform, to finish_java_runtime. The platform is an argument, so the Windows behaviour
 * can be checked on any host.
 */
#include "minecraft/java_runtime_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

JavaRuntimeFile runtime_file(bool executable) {
  return JavaRuntimeFile{"file", JavaRuntimeFileDownloads{std::nullopt, FileMap{"s", 1, "u"}}, executable, std::nullopt};
}
JavaRuntimeFile folder() { return JavaRuntimeFile{"directory", std::nullopt, std::nullopt, std::nullopt}; }
JavaRuntimeFile link(std::string target) { return JavaRuntimeFile{"link", std::nullopt, std::nullopt, std::move(target)}; }

bool is_executable(const fs::path& path) {
  // Looks only at the owner's execute bit, and follows links to the file they lead to.
  return (fs::status(path).permissions() & fs::perms::owner_exec) != fs::perms::none;
}

class JavaRuntimeFilesTest : public ::testing::Test {
 protected:
  JavaRuntimeFilesTest() {
    for (const char* name : {"bin/java", "lib/libjvm.so"}) {
      fs::create_directories((root() / name).parent_path());
      // Each file holds its own relative path as content, so reading through a link shows which
      // file it reached.
      std::ofstream(root() / name) << name;
    }
  }
  // One level below the temporary folder, so that anything landing outside the runtime can be
  // looked for beside it.
  fs::path root() const { return dir.path() / "runtime"; }

  testing::TempDir dir;
  // conf and lib/server have no entries of their own, so those parent folders must be made along
  // the way. bin already exists by then and must not cause an error.
  const std::map<std::string, JavaRuntimeFile> files{
      {"bin", folder()},
      {"conf/empty", folder()},
      {"bin/java", runtime_file(true)},
      {"lib/libjvm.so", runtime_file(false)},
      {"lib/server/libjvm.so", link("../libjvm.so")},
  };
};

TEST_F(JavaRuntimeFilesTest, FoldersModesAndLinksOnLinux) {
  ASSERT_TRUE(finish_java_runtime(files, root(), Platform::linux()));
  EXPECT_TRUE(fs::is_directory(root() / "conf/empty"));
  EXPECT_TRUE(is_executable(root() / "bin/java"));
  EXPECT_FALSE(is_executable(root() / "lib/libjvm.so"));
  // The link stores the relative target as written. Seen from lib/server it leads to
  // lib/libjvm.so, whose content the next line reads.
  EXPECT_EQ(fs::read_symlink(root() / "lib/server/libjvm.so"), "../libjvm.so");
  EXPECT_EQ(testing::read_file(root() / "lib/server/libjvm.so"), "lib/libjvm.so");

  // Again: the link stays; a link pointing elsewhere, or a file in its place, is replaced.
  ASSERT_TRUE(finish_java_runtime(files, root(), Platform::linux()));
  for (const bool as_file : {false, true}) {
    fs::remove(root() / "lib/server/libjvm.so");
    if (as_file) {
      std::ofstream(root() / "lib/server/libjvm.so") << "stale";
    } else {
      fs::create_symlink("../../bin/java", root() / "lib/server/libjvm.so");
    }
    ASSERT_TRUE(finish_java_runtime(files, root(), Platform::linux()));
    EXPECT_EQ(fs::read_symlink(root() / "lib/server/libjvm.so"), "../libjvm.so");
  }

  // A folder where the link belongs is not thrown away.
  fs::remove(root() / "lib/server/libjvm.so");
  // The inner folder keeps this one from being empty, and fs::remove does not delete a folder with
  // content.
  fs::create_directories(root() / "lib/server/libjvm.so/inner");
  auto blocked = finish_java_runtime(files, root(), Platform::linux());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), TarnwickError::Kind::IO);
}

TEST_F(JavaRuntimeFilesTest, OnlyFoldersOnWindows) {
  ASSERT_TRUE(finish_java_runtime(files, root(), Platform::windows()));
  EXPECT_TRUE(fs::is_directory(root() / "conf/empty"));
  // The entry asks for execute permission, but on Windows the mode is left as it was.
  EXPECT_FALSE(is_executable(root() / "bin/java"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root() / "lib/server/libjvm.so")));
}

TEST_F(JavaRuntimeFilesTest, LinksLeadingOutsideAreNotMade) {
  fs::create_directories(root());
  fs::create_symlink(dir.path(), root() / "old");  // left by an earlier document
  // Targets are resolved from the folder holding the link: from a/b/c, three steps up give the
  // runtime folder. top/../../x reads as a/b/x by its text, but top leads to the runtime folder,
  // and two steps up from there are outside. The deep link climbs fewer steps than the eleven
  // folders above it, so it stays inside.
  const std::map<std::string, JavaRuntimeFile> hostile{
      {"up", link("..")},
      {"absolute", link("/etc")},
      {"drive", link("C:\\Windows")},
      {"old", link("../../..")},
      {"a/b/c/top", link("../../..")},     // the runtime folder itself: allowed
      {"a/b/c/out", link("top/../../x")},  // inside by its text, outside through the link above
      {"a/b/c/d/e/f/g/h/i/j/k/deep", link("../../../../../../../../x")},
      {"../../../../escape", link("bin")},  // its name is joined safely
  };
  // A refused link is left out without failing the call.
  ASSERT_TRUE(finish_java_runtime(hostile, root(), Platform::linux()));
  // symlink_status looks at the link itself, so a dangling link would be noticed too. old existed
  // before the call, so refusing a link also clears the earlier link at its path.
  for (const char* refused : {"up", "absolute", "drive", "old", "a/b/c/out"}) {
    EXPECT_FALSE(fs::exists(fs::symlink_status(root() / refused))) << refused;
  }
  EXPECT_TRUE(fs::is_symlink(root() / "a/b/c/top"));
  EXPECT_TRUE(fs::is_symlink(root() / "a/b/c/d/e/f/g/h/i/j/k/deep"));
  EXPECT_TRUE(fs::is_symlink(root() / "escape"));
  EXPECT_FALSE(fs::exists(fs::symlink_status(dir.path() / "escape")));
}

}  // namespace
}  // namespace tarnwick
