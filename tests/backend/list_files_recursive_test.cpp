/*
 * Builds real folder trees in a temporary folder and checks what list_files_recursive returns for
 * them. A success holds full paths of files, which the first test cuts back to names below the
 * root before comparing. A failure holds an AppError whose text names the folder that could not be
 * opened.
 */
#include "helpers/list_files_recursive.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

TEST(ListFilesRecursive, ListsFilesAndFileLinksDepthFirst) {
  tarnwick::testing::TempDir dir;
  const fs::path root = dir.path() / "root";
  for (const char* file : {"a.txt", "sub/b.txt", "sub/deeper/c.txt", "sub/d.txt", "other/e.txt"}) {
    // The parent folders must exist first, because an ofstream does not create them and would
    // write nothing.
    fs::create_directories((root / file).parent_path());
    std::ofstream(root / file) << file;
  }
  // A folder without files must leave no trace in the result.
  fs::create_directories(root / "empty");
  fs::create_directories(dir.path() / "outside");
  std::ofstream(dir.path() / "outside" / "hidden.txt") << "x";
  // A link to a file is listed under its own name. A link to a folder is neither listed nor
  // entered, so hidden.txt must not appear, and a dangling link is left out without failing the
  // call.
  fs::create_symlink(root / "a.txt", root / "link-to-file");
  fs::create_directory_symlink(dir.path() / "outside", root / "link-to-folder");
  fs::create_symlink(root / "missing", root / "dangling");

  auto files = list_files_recursive(root);
  ASSERT_TRUE(files) << files.error().debug();
  std::vector<std::string> names;
  for (const auto& path : *files) {
    ASSERT_EQ(path.rfind(root.string() + "/", 0), 0u) << path;
    // This works on the text of the path alone. fs::relative would follow link-to-file and report
    // a.txt a second time.
    names.push_back(fs::path(path).lexically_relative(root).string());
  }
  // Directory iteration has no fixed order, so the set is compared on a sorted copy while names
  // keeps the returned order for the grouping check below.
  std::vector<std::string> sorted = names;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"a.txt", "link-to-file", "other/e.txt", "sub/b.txt",
                                              "sub/d.txt", "sub/deeper/c.txt"}));
  // The files of one folder stand together, a sub-folder's among them.
  const auto first_of = [&](std::string_view prefix) {
    return std::find_if(names.begin(), names.end(),
                        [&](const std::string& n) { return n.starts_with(prefix); });
  };
  const auto sub = first_of("sub/");
  ASSERT_NE(sub, names.end());
  // Three files lie below sub, counting deeper/c.txt, so the first of them and the two that follow
  // must all carry the prefix.
  EXPECT_TRUE(
      std::all_of(sub, sub + 3, [](const std::string& n) { return n.starts_with("sub/"); }));
  const auto deeper = first_of("sub/deeper/");
  EXPECT_TRUE(deeper != names.end());
}

TEST(ListFilesRecursive, AFolderThatCannotBeOpenedIsAnIoErrorNamingIt) {
  tarnwick::testing::TempDir dir;
  auto missing = list_files_recursive(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(),
            "No such file or directory (os error 2) (" + (dir.path() / "missing").string() + ")");

  // A plain file given as the root is an error too, not a list of one.
  std::ofstream(dir.path() / "file") << "x";
  auto not_folder = list_files_recursive(dir.path() / "file");
  ASSERT_FALSE(not_folder);
  EXPECT_EQ(not_folder.error().kind(), AppError::Kind::IO);
  EXPECT_EQ(not_folder.error().display(),
            "Not a directory (os error 20) (" + (dir.path() / "file").string() + ")");
}

}  // namespace
}  // namespace vv
