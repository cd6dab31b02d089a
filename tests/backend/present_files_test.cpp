#include "helpers/present_files.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>

#include <fstream>

#include "support/samples.hpp"
#include "util/unique_fd.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;

// Small files are hashed when they are found, larger ones in a second pass: both must give the
// same answers, and whatever is not a readable file must be told apart from a missing path.
TEST(PresentFiles, TellsWhatIsThereAndItsDigest) {
  tarnwick::testing::TempDir dir;
  const fs::path root = dir.path();
  std::ofstream(root / "small.txt") << "abc";
  std::ofstream(root / "empty.txt");
  std::ofstream(root / "at-the-limit.bin") << std::string(256 * 1024, 'b');
  std::ofstream(root / "large.bin") << std::string(300 * 1024, 'a');
  fs::create_directories(root / "folder");
  fs::create_symlink(root / "small.txt", root / "link-to-small");
  fs::create_symlink(root / "large.bin", root / "link-to-large");
  fs::create_symlink(root / "gone", root / "dangling");

  struct Case {
    const char* name;
    bool present;
    std::string_view digest;
  };
  const Case cases[] = {
      {"small.txt", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"empty.txt", true, "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"at-the-limit.bin", true, "c982e2fec72ff7feeeae357e7594f1b42bfa3e0f"},
      {"large.bin", true, "c9af5511e27c5560e3c2fd709a8984e4594d7843"},
      {"link-to-small", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"link-to-large", true, "c9af5511e27c5560e3c2fd709a8984e4594d7843"},
      {"folder", true, ""},
      {"missing.txt", false, ""},
      {"dangling", false, ""},
      {"small.txt/below", false, ""},
  };
  std::vector<std::string> paths;
  for (const Case& c : cases) paths.push_back((root / c.name).string());
  PresentFiles present;
  std::vector<std::size_t> slots;
  for (const std::string& path : paths) slots.push_back(present.add(path));
  present.check_all();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(present.present(slots[i]), cases[i].present);
    EXPECT_EQ(present.digest(slots[i]), cases[i].digest);
  }
}

// Below a root, nothing is looked at through a folder on the way that leaves it, in the first
// look nor in the second pass of the larger files; a link in the last component counts as the
// file it names, as without a root.
TEST(PresentFiles, BelowARootFindsNothingThroughAFolderThatLeavesIt) {
  tarnwick::testing::TempDir dir;
  const fs::path root = dir.path() / "root";
  const fs::path outside = dir.path() / "outside";
  fs::create_directories(root / "sub");
  fs::create_directories(outside);
  std::ofstream(root / "sub" / "small.txt") << "abc";
  std::ofstream(root / "sub" / "large.bin") << std::string(300 * 1024, 'a');
  std::ofstream(outside / "small.txt") << "abc";
  std::ofstream(outside / "large.bin") << std::string(300 * 1024, 'a');
  fs::create_directory_symlink("sub", root / "in");
  fs::create_directory_symlink("../outside", root / "out");
  fs::create_directory_symlink(outside, root / "out_abs");
  fs::create_symlink("../outside/small.txt", root / "file_out");
  const tarnwick::UniqueFd root_fd(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  ASSERT_TRUE(root_fd);

  struct Case {
    const char* name;
    bool present;
    std::string_view digest;
  };
  const Case cases[] = {
      {"sub/small.txt", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sub/large.bin", true, "c9af5511e27c5560e3c2fd709a8984e4594d7843"},
      {"in/small.txt", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"in/large.bin", true, "c9af5511e27c5560e3c2fd709a8984e4594d7843"},
      {"out/small.txt", false, ""},
      {"out/large.bin", false, ""},
      {"out_abs/small.txt", false, ""},
      {"out_abs/large.bin", false, ""},
      {"file_out", true, "a9993e364706816aba3e25717850c26c9cd0d89d"},
      {"sub/missing.txt", false, ""},
      {"sub/small.txt/below", false, ""},
  };
  std::vector<std::string> paths;
  const std::string prefix = root.string() + "/";
  for (const Case& c : cases) paths.push_back(prefix + c.name);
  PresentFiles present(root_fd.get());
  std::vector<std::size_t> slots;
  for (const std::string& path : paths) slots.push_back(present.add(path, prefix.size()));
  present.check_all();
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].name);
    EXPECT_EQ(present.present(slots[i]), cases[i].present);
    EXPECT_EQ(present.digest(slots[i]), cases[i].digest);
  }
}

}  // namespace
}  // namespace vv
