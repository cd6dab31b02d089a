#include "util/file_flush.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

void write(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "data";
}

// Files in nested folders under either root, one outside both, files gone by the flush, links
// and a path through a file: all flushed or passed over without a failure.
TEST(FileFlushTest, FlushesWrittenFilesAndPassesOverWhatIsGoneOrALink) {
  testing::TempDir dir;
  const fs::path game = dir.path() / "game";
  const fs::path runtimes = dir.path() / "runtimes";
  const std::vector<fs::path> files = {
      game / "mods" / "a.jar",
      game / "config" / "deep" / "b.toml",
      runtimes / "java" / "bin" / "java",
      dir.path() / "elsewhere" / "c.txt",
      game / "gone.txt",
      game / "link.txt",
      game / "mods" / "a.jar" / "under-a-file",
      game / "mods" / "a.jar",  // twice
  };
  for (std::size_t i = 0; i < 4; ++i) write(files[i]);
  fs::create_symlink(game / "mods" / "a.jar", game / "link.txt");

  const auto flushed = flush_files(files, {game / "", runtimes});
  EXPECT_TRUE(flushed) << flushed.error().debug();
  EXPECT_TRUE(flush_files({}, {game}));
}

TEST(FileFlushTest, AFileThatCannotBeOpenedIsAnIoErrorNamingIt) {
  testing::TempDir dir;
  const fs::path too_long = dir.path() / std::string(300, 'n');
  const auto flushed = flush_files({dir.path() / "missing.txt", too_long}, {dir.path()});
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().kind(), TarnwickError::Kind::IO);
  EXPECT_NE(flushed.error().debug().find(std::string(300, 'n')), std::string::npos) << flushed.error().debug();
}

}  // namespace
}  // namespace tarnwick
