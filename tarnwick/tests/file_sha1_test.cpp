/*
 * Checks that file_sha1_hex returns the lowercase hex SHA-1 of a file's bytes, and that a path it
 * cannot read comes back as an IO error in the result.
 */
#include "util/file_sha1.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

void write(const std::filesystem::path& path, const std::string& content) {
  // The temporary stream ends with the statement, which closes the file before the caller hashes
  // it. Opening truncates, so each case replaces the content of the one before.
  std::ofstream(path, std::ios::binary) << content;
}

TEST(FileSha1Test, DigestsOfKnownContents) {
  testing::TempDir dir;
  struct Case {
    std::string content;
    std::string sha1;
  };
  const Case cases[] = {
      {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
      {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d"},
      // Several read pieces long.
      {std::string(1'000'000, 'a'), "34aa973cd4c4daa4f61eeb2bdbad27316534016f"},
  };
  for (const auto& c : cases) {
    const auto path = dir.path() / "file";
    write(path, c.content);
    const auto digest = file_sha1_hex(path);
    ASSERT_TRUE(digest) << digest.error().debug();
    EXPECT_EQ(*digest, c.sha1) << c.content.size();
  }
}

TEST(FileSha1Test, UnreadableFilesFailWithIo) {
  testing::TempDir dir;
  const auto missing = file_sha1_hex(dir.path() / "missing");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TarnwickError::Kind::IO);
  EXPECT_EQ(missing.error().display(), "No such file or directory");

  // A folder exists but has no bytes to read; only the error kind is pinned here.
  const auto folder = file_sha1_hex(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().kind(), TarnwickError::Kind::IO);
}

}  // namespace
}  // namespace tarnwick
