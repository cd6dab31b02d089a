/*
 * Takes a manifest through write_json_file and read_json_file on disk: what the first writes, the
 * second must give back equal, and the bytes in between are compared with a literal. The other
 * cases spoil the target path or the content and check which kind of error comes back: IO when the
 * file cannot be written, opened or decoded, Json when the text does not fit the record. Each test
 * works in a TempDir of its own.
 */
#include "util/json_file.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "minecraft/metadata/version_manifest.hpp"
#include "support/samples.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as given, invalid UTF-8 included. The stream is a temporary, so it
// is closed and flushed before the caller goes on to read the file.
void write(const fs::path& path, const std::string& content) { std::ofstream(path, std::ios::binary) << content; }

VersionManifest small_manifest() {
  return VersionManifest{{"1.21.1", "24w33a"}, {{"1.21.1", VersionType::Release, "https://x/1.21.1.json", "t", "r"}}};
}

TEST(JsonFileTest, WritesCompactJsonBelowNewFoldersAndReadsItBack) {
  testing::TempDir dir;
  const auto path = dir.path() / "a" / "b" / "c" / "manifest.json";
  ASSERT_TRUE(write_json_file(path, small_manifest()));
  EXPECT_EQ(testing::read_file(path),
            R"({"latest":{"release":"1.21.1","snapshot":"24w33a"},"versions":[{"id":"1.21.1","type":"release",)"
            R"("url":"https://x/1.21.1.json","time":"t","releaseTime":"r"}]})");

  const auto read = read_json_file<VersionManifest>(path);
  ASSERT_TRUE(read) << read.error().debug();
  EXPECT_EQ(*read, small_manifest());
  // One entry in the folder means the write left nothing beside the document.
  EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator()), 1);
}

TEST(JsonFileTest, RealDocumentRoundTrips) {
  const auto sample = testing::samples_dir() / "version_manifest" / "version_manifest_v2.2024-02.json";
  const auto manifest = read_json_file<VersionManifest>(sample);
  ASSERT_TRUE(manifest) << manifest.error().debug();
  // An empty list would make the round trip below prove very little.
  ASSERT_FALSE(manifest->versions.empty());

  testing::TempDir dir;
  ASSERT_TRUE(write_json_file(dir.path() / "copy.json", *manifest));
  EXPECT_EQ(read_json_file<VersionManifest>(dir.path() / "copy.json").value(), *manifest);
}

// The old file is 10,002 bytes, far longer than the manifest. Any tail left over would be text
// after the document, and leading spaces would still parse, so the first byte is checked
// separately.
TEST(JsonFileTest, ReplacesALongerFileExactly) {
  testing::TempDir dir;
  const auto path = dir.path() / "manifest.json";
  write(path, std::string(10'000, ' ') + "{}");
  ASSERT_TRUE(write_json_file(path, small_manifest()));
  EXPECT_EQ(read_json_file<VersionManifest>(path).value(), small_manifest());
  EXPECT_EQ(testing::read_file(path).front(), '{');
}

TEST(JsonFileTest, WriteFailureLeavesTheStoredDocument) {
  testing::TempDir dir;
  write(dir.path() / "versions", "a file where a folder belongs");
  // "versions" is a plain file, so the folder "versions/x" cannot be made under it.
  const auto blocked = write_json_file(dir.path() / "versions" / "x" / "x.json", small_manifest());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), TarnwickError::Kind::IO);

  // A folder in the target's place: the rename fails, nothing else changes.
  fs::create_directories(dir.path() / "doc.json" / "inner");
  const auto onto_folder = write_json_file(dir.path() / "doc.json", small_manifest());
  ASSERT_FALSE(onto_folder);
  EXPECT_EQ(onto_folder.error().kind(), TarnwickError::Kind::IO);
  EXPECT_TRUE(fs::is_directory(dir.path() / "doc.json" / "inner"));
}

TEST(JsonFileTest, ReadErrors) {
  testing::TempDir dir;
  const auto missing = read_json_file<VersionManifest>(dir.path() / "missing.json");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TarnwickError::Kind::IO);
  EXPECT_EQ(missing.error().display(), "No such file or directory");

  // The byte E9 opens a three-byte UTF-8 sequence but a quote follows it. "latest" also has the
  // wrong type here, so the IO kind shows that the encoding is checked before the record is read.
  write(dir.path() / "latin1.json", "{\"latest\":\"caf\xe9\"}");
  const auto latin1 = read_json_file<VersionManifest>(dir.path() / "latin1.json");
  ASSERT_FALSE(latin1);
  EXPECT_EQ(latin1.error().kind(), TarnwickError::Kind::IO);
  EXPECT_EQ(latin1.error().display(), "stream did not contain valid UTF-8");

  write(dir.path() / "other.json", "{\"latest\":{\"release\":\"a\",\"snapshot\":\"b\"}}");
  // Well-formed JSON without "versions": the failure is of kind Json and carries a position.
  const auto other = read_json_file<VersionManifest>(dir.path() / "other.json");
  ASSERT_FALSE(other);
  EXPECT_EQ(other.error().kind(), TarnwickError::Kind::Json);
  EXPECT_NE(other.error().json_error(), nullptr);
  EXPECT_TRUE(other.error().json_error()->has_position());
}

}  // namespace
}  // namespace tarnwick
