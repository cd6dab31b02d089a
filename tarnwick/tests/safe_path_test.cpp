/*
 * Pins down, through tables of input and expected path, how arbitrary text becomes a path that
 * stays below a folder. Both functions accept either slash as separator, cut drive prefixes and
 * drop dot components instead of climbing. safe_join also recognises an absolute path that already
 * lies in the folder, so that the folder is not put in front twice.
 */
#include "util/safe_path.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

using std::filesystem::path;

TEST(SafeJoinTest, KeepsOnlyPlainComponentsOrAnAbsolutePathInsideTheFolder) {
  const path folder = "/data/libraries";
  struct Case {
    std::string text;
    path expected;
  };
  // The row with a NUL passes its length, 13, because the literal would otherwise end at the NUL.
  // The expected path shows that the text is cut there.
  const Case cases[] = {
      {"net/x/1/x-1.jar", "/data/libraries/net/x/1/x-1.jar"},
      {"../x", "/data/libraries/x"},
      {"../../../../etc/passwd", "/data/libraries/etc/passwd"},
      {"/x", "/data/libraries/x"},
      {"C:/x", "/data/libraries/x"},
      {"C:x", "/data/libraries/x"},
      {"a\\..\\..\\x", "/data/libraries/a/x"},
      {"C:\\x\\..\\y", "/data/libraries/x/y"},
      {"\\\\server\\share\\x", "/data/libraries/server/share/x"},
      {"a/./b//c/", "/data/libraries/a/b/c"},
      {"...", "/data/libraries/..."},
      {"", "/data/libraries"},
      {".", "/data/libraries"},
      {"..", "/data/libraries"},
      {std::string("x\0/../../evil", 13), "/data/libraries/x"},
      // Absolute paths inside the folder are kept; components are compared, not text prefixes.
      {"/data/libraries/net/x.jar", "/data/libraries/net/x.jar"},
      {"/data/libraries", "/data/libraries"},
      {"/data/libraries/a/../b.jar", "/data/libraries/b.jar"},
      {"/data/libraries\\net\\x.jar", "/data/libraries/net/x.jar"},
      {"/data/librariesX/x.jar", "/data/libraries/data/librariesX/x.jar"},
      {"/data/libraries/../other/x.jar", "/data/libraries/data/libraries/other/x.jar"},
      {"/data/libraries/a\\..\\..\\..\\etc", "/data/libraries/data/libraries/a/etc"},
      {"/data", "/data/libraries/data"},
      {"C:/data/libraries/x.jar", "/data/libraries/data/libraries/x.jar"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_join(folder, c.text), c.expected) << c.text;
  }
}

TEST(SafeJoinTest, FolderWithTrailingSeparatorOrDotsIsComparedNormalised) {
  EXPECT_EQ(safe_join("/data/libraries/", "/data/libraries/x.jar"), "/data/libraries/x.jar");
  // The result keeps the folder as the caller spelled it, `.` included; normalising serves the
  // comparison only.
  EXPECT_EQ(safe_join("/data/./libraries", "/data/libraries/x.jar"), "/data/./libraries/x.jar");
}

TEST(SafeJoinTest, RelativeFolderIsResolvedAgainstTheWorkingDirectory) {
  // An absolute path can match a relative folder, yet the result is still relative.
  const auto inside = (std::filesystem::current_path() / "rel" / "dir" / "x.jar").string();
  EXPECT_EQ(safe_join("rel/dir", inside), path("rel/dir/x.jar"));
  EXPECT_EQ(safe_join("rel/dir", "../x.jar"), path("rel/dir/x.jar"));
}

TEST(SafeRelativePathTest, DropsPrefixesAndDotComponents) {
  struct Case {
    std::string text;
    path expected;
  };
  const Case cases[] = {
      {"META-INF/MANIFEST.MF", "META-INF/MANIFEST.MF"},
      {"../evil.dll", "evil.dll"},
      {"C:/evil.dll", "evil.dll"},
      {"/abs/evil.dll", "abs/evil.dll"},
      {"a\\..\\..\\x", "a/x"},
      {"dir/", "dir"},
      {"", ""},
      {"./..//.", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(safe_relative_path(c.text), c.expected) << c.text;
    // This matters to callers that join the result themselves: with std::filesystem, appending an
    // absolute path replaces the left side.
    EXPECT_FALSE(safe_relative_path(c.text).is_absolute()) << c.text;
  }
}

}  // namespace
}  // namespace tarnwick
