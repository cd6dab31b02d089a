#include "helpers/present_files.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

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

}  // namespace
}  // namespace vv
