#include "http/flush_rule.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

namespace tarnwick::http {
namespace {

namespace fs = std::filesystem;
using ::testing::UnorderedElementsAreArray;

void write(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "data";
}

// A batch of an install: the files with a SHA-1 are left to the kernel (the next install checks
// them); the hashless downloads and every unpacked native are flushed.
TEST(FlushRuleTest, ABatchFlushesItsHashlessDownloadsAndUnpackedNativesNotItsHashedOnes) {
  testing::TempDir dir;
  const fs::path game = dir.path() / "game";
  const std::string sha1 = "2aae6c35c94fcfb415dbe95f408b9ce91ee846ed";
  const std::vector<DownloadJob> jobs = {
      {"http://h/a", game / "assets" / "objects" / "2a" / sha1, DownloadKind::asset(false, false), sha1},
      {"http://h/b", game / "libraries" / "fabric-loader.jar", DownloadKind::library(), ""},
      {"http://h/c", game / "libraries" / "lwjgl.jar", DownloadKind::library(), sha1},
      {"http://h/d", game / "client.jar", DownloadKind::custom(), sha1, 5},
      {"http://h/e", game / "logging.xml", DownloadKind::custom(), ""},
  };
  const fs::path natives = game / "natives" / "1.8.9";
  write(natives / "liblwjgl.so");
  write(natives / "sub" / "libopenal.so");
  fs::create_directories(natives / "empty");

  const std::vector<fs::path> expected = {
      game / "libraries" / "fabric-loader.jar",
      game / "logging.xml",
      natives / "liblwjgl.so",
      natives / "sub" / "libopenal.so",
  };
  EXPECT_THAT(files_to_flush(jobs, {natives, game / "natives" / "missing"}), UnorderedElementsAreArray(expected));
  EXPECT_THAT(files_to_flush(jobs), UnorderedElementsAreArray(std::vector(expected.begin(), expected.begin() + 2)));

  // Each download's write-back starts at its commit only when it is flushed at the end.
  for (const DownloadJob& job : jobs) {
    EXPECT_EQ(download_commit(job.sha1),
              job.sha1.empty() ? TempSiblingFile::Sync::Started : TempSiblingFile::Sync::None)
        << job.path;
  }
}

}  // namespace
}  // namespace tarnwick::http
