/*
 * Tests reading of the version manifest, first by calling the parser directly and then by running
 * json_probe as a separate process. The direct tests cover the accepted forms and the exact text
 * and position of errors, with documents put together from a fixed `latest` member and varying
 * entries. The process test reads sample files from disk and checks exit code and output together.
 */
#include "minecraft/metadata/version_manifest.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/samples.hpp"

namespace tarnwick {
namespace {

// Gives "ok" on success, so an unexpected success shows up as a plain text mismatch.
std::string read_error(const std::string& input) {
  auto manifest = parse_version_manifest(input);
  return manifest ? "ok" : manifest.error().display();
}

const std::string kLatest = R"("latest":{"release":"1.21.4","snapshot":"25w02a"})";

std::string manifest_with(const std::string& entries) {
  return "{" + kLatest + R"(,"versions":[)" + entries + "]}";
}

// Records may come as objects or as arrays in member order, and this input mixes both. Both
// entries have the id "a" and both are kept; undeclared members are skipped, and times are taken
// as plain text.
TEST(VersionManifestTest, ReadsBothFormsAndKeepsOrder) {
  auto manifest = parse_version_manifest(
      R"([["1.21.4","25w02a"],[["a","release","u1","t","r"],)"
      R"({"id":"a","type":{"snapshot":null},"url":"u2","time":"not a date","releaseTime":"","sha1":"x","complianceLevel":1}]])");
  ASSERT_TRUE(manifest) << manifest.error().display();
  EXPECT_EQ(manifest->latest, (Latest{"1.21.4", "25w02a"}));
  ASSERT_EQ(manifest->versions.size(), 2u);
  EXPECT_EQ(manifest->versions[0], (Version{"a", VersionType::Release, "u1", "t", "r"}));
  EXPECT_EQ(manifest->versions[1], (Version{"a", VersionType::Snapshot, "u2", "not a date", ""}));

  auto empty = parse_version_manifest(manifest_with(""));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->versions.empty());
}

TEST(VersionManifestTest, OneFaultyEntryFailsTheWholeDocument) {
  const std::string good = R"({"id":"a","type":"release","url":"u","time":"t","releaseTime":"r"})";
  // Each error stands just after `until` inside the faulty entry.
  struct Case {
    std::string entry;
    std::string message;
    std::string until;
  };
  const std::string unknown = "`, expected one of `old_alpha`, `old_beta`, `release`, `snapshot`";
  const Case cases[] = {
      {R"({"id":"b","type":"Release","url":"u","time":"t","releaseTime":"r"})",
       "unknown variant `Release" + unknown, R"("Release")"},
      {R"({"id":"b","type":"pending","url":"u","time":"t","releaseTime":"r"})",
       "unknown variant `pending" + unknown, R"("pending")"},
      {R"({"id":"b","type":"release","time":"t","releaseTime":"r"})", "missing field `url`", R"("r"})"},
      {R"(["b","release","u","t"])", "invalid length 4, expected struct Version with 5 elements", R"("t"])"},
      {R"({"id":"b","id":"c"})", "duplicate field `id`", R"({"id":"b","id")"},
  };
  for (const auto& c : cases) {
    const std::string document = manifest_with(good + "," + c.entry);
    // The offset just past `until` equals the 1-based column of its last character. For the
    // duplicate `id` case the entry starts at offset 130 and `until` is 14 long, which gives
    // column 144.
    const auto column = document.find(c.entry) + c.entry.find(c.until) + c.until.size();
    EXPECT_EQ(read_error(document), c.message + " at line 1 column " + std::to_string(column)) << c.entry;
  }
  // The missing member is noticed at the closing brace: 1 + 49 characters of kLatest + 1 = 51.
  EXPECT_EQ(read_error("{" + kLatest + "}"), "missing field `versions` at line 1 column 51");
}

std::filesystem::path tool(const char* name) { return std::filesystem::path(TARNWICK_TOOLS_DIR) / name; }

// Runs json_probe and returns its exit code and its output.
std::pair<int, std::string> probe(const std::string& kind, const std::filesystem::path& file) {
  // The single quotes keep a file path with spaces together as one shell argument.
  const std::string command = tool("json_probe").string() + " " + kind + " '" + file.string() + "'";
  FILE* pipe = popen(command.c_str(), "r");
  std::string output;
  char buffer[4096];
  while (std::size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  // pclose waits for the child and returns a wait status, from which WEXITSTATUS takes the exit
  // code. The pipe has been read to its end by then, so the child could write all its output.
  const int status = pclose(pipe);
  return {WEXITSTATUS(status), output};
}

TEST(VersionManifestTest, ProbeReadsRealManifestsAndReportsErrors) {
  const auto dir = testing::samples_dir() / "version_manifest";
  int seen = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    EXPECT_EQ(probe("version_manifest", entry.path()), (std::pair<int, std::string>{0, "ok\n"}))
        << entry.path();
    ++seen;
  }
  // Without a minimum, an empty sample folder would let the loop pass with nothing checked.
  EXPECT_GE(seen, 4);

  testing::TempDir temp;
  const auto broken = temp.path() / "broken.json";
  std::FILE* f = std::fopen(broken.c_str(), "wb");
  std::fputs("\xEF\xBB\xBF{}", f);
  // Closing flushes the text to disk; the probe is another process and could otherwise find an
  // empty file.
  std::fclose(f);
  EXPECT_EQ(probe("version_manifest", broken),
            (std::pair<int, std::string>{1, "expected value at line 1 column 1\n"}));
}

}  // namespace
}  // namespace tarnwick
