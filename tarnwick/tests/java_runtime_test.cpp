/*
 * Tests reading the two JSON documents that describe Java runtimes: the index of builds per
 * platform and component, and the manifest listing the files of one build. Each record is first
 * checked field by field, then whole documents are parsed and compared with the expected values or
 * error texts. The inputs use both forms a record can take, an object with named fields and an
 * array in field order, and the number limits are tried from both sides.
 */
#include <gtest/gtest.h>

#include <string>

#include "minecraft/metadata/java_runtime.hpp"
#include "support/json_cases.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// One valid file description, reused wherever a test needs a manifest or download that must not be
// the cause of an error.
constexpr const char* kFileMap = R"({"sha1": "2fe4", "size": 127, "url": "https://x/manifest.json"})";

TEST(JavaRuntimeRecords, FieldRules) {
  // The size is the largest unsigned 64-bit value, so reading it through a signed or floating
  // point type would lose it.
  check_field_rules<FileMap>("FileMap", {{"sha1", R"("2fe4")", Kind::Required},
                                         {"size", "18446744073709551615", Kind::Required},
                                         {"url", R"("https://x/manifest.json")", Kind::Required}});
  // These are the largest values of the 32-bit and 16-bit fields; the index test below shows that
  // one more is rejected.
  check_field_rules<Availability>("Availability",
                                  {{"group", "4294967295", Kind::Required}, {"progress", "65535", Kind::Required}});
  // The name given here is the one error messages use, "struct Version", and not the C++ type
  // name.
  check_field_rules<JavaRuntimeVersion>("Version", {{"name", R"("17.0.8")", Kind::Required},
                                                    {"released", R"("2023-07-18T00:00:00+00:00")", Kind::Required}});
  // The version is given in array form, its two values standing for name and released.
  check_field_rules<Gamecore>("Gamecore", {{"availability", R"({"group": 1, "progress": 100})", Kind::Required},
                                           {"manifest", kFileMap, Kind::Required},
                                           {"version", R"(["17.0.8", "r"])", Kind::Required}});
  check_field_rules<JavaRuntimeFileDownloads>("Downloads",
                                              {{"lzma", kFileMap, Kind::Optional}, {"raw", kFileMap, Kind::Required}});
  check_field_rules<JavaRuntimeFile>("File", {{"type", R"("file")", Kind::Required},
                                              {"downloads", R"({"raw": )" + std::string(kFileMap) + "}", Kind::Optional},
                                              {"executable", "true", Kind::Optional},
                                              {"target", R"("../lib/x")", Kind::Optional}});
  check_field_rules<JavaFileManifest>("JavaFileManifest", {{"files", R"({"bin/java.exe": {"type": "file"}})", Kind::Required}});
}

// Takes the availability as raw JSON so that a case can insert a wrong type or number. The rest of
// the build is valid, which leaves that part as the only source of an error.
std::string build(std::string_view availability) {
  return R"({"availability": )" + std::string(availability) + R"(, "manifest": )" + std::string(kFileMap) +
         R"(, "version": {"name": "8", "released": "r"}})";
}

TEST(JavaRuntimeRecords, Index) {
  // The second gamma build is written entirely as nested arrays. windows-x64 appears twice with
  // different components, to show whether the two are merged or the later one replaces the first.
  auto index = parse_java_runtime_index(
      R"({"windows-x64": {"jre-legacy": []}, "linux": {"java-runtime-gamma": [)" + build(R"({"group": 1, "progress": 100})") +
      ", " + R"([[2, 0], ["s", 1, "second"], ["9", "r"]])" + R"(]}, "windows-x64": {"java-runtime-gamma": []}})");
  ASSERT_TRUE(index) << index.error().display();
  ASSERT_EQ(index->size(), 2u);
  // The first windows-x64 object held jre-legacy. Its absence shows that the later object replaced
  // it as a whole.
  EXPECT_EQ(index->at("windows-x64").count("jre-legacy"), 0u) << "a repeated key keeps its later value";
  const auto& builds = index->at("linux").at("java-runtime-gamma");
  ASSERT_EQ(builds.size(), 2u);
  EXPECT_EQ(builds[0].manifest.url, "https://x/manifest.json");
  EXPECT_EQ(builds[1], (Gamecore{{2, 0}, {"s", 1, "second"}, {"9", "r"}}));

  // Platform names are not checked against a list, so "gamecore" reads as one. Numbers must be
  // integers as written: 1e2 is refused although its value is whole, and 4294967296 is one more
  // than 32 bits can hold. Where two fields are wrong, the first in the document is reported: an
  // empty manifest array hides the version 8 after it, which only shows once the manifest is
  // valid.
  testing::expect_read_outcome<JavaRuntimeIndex>({
      {R"({})", "ok"},
      {R"({"gamecore": {}})", "ok"},
      {R"([])", "error: invalid type: sequence, expected a map"},
      {R"({"linux": []})", "error: invalid type: sequence, expected a map"},
      {R"({"linux": {"jre-legacy": {}}})", "error: invalid type: map, expected a sequence"},
      {R"({"linux": {"jre-legacy": [5]}})", "error: invalid type: integer `5`, expected struct Gamecore"},
      {R"({"linux": {"jre-legacy": [[]]}})", "error: invalid length 0, expected struct Gamecore with 3 elements"},
      {R"({"mac-os": {"jre-legacy": [)" + build(R"({"group": 1, "progress": 65536})") + "]}}",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"mac-os": {"jre-legacy": [)" + build(R"({"group": 4294967296, "progress": 1})") + "]}}",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"mac-os": {"jre-legacy": [)" + build(R"({"group": -1, "progress": 1})") + "]}}",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"mac-os": {"jre-legacy": [)" + build(R"({"group": 1, "progress": 1e2})") + "]}}",
       "error: invalid type: floating point `100.0`, expected u16"},
      {R"({"mac-os": {"jre-legacy": [)" + build(R"(5)") + "]}}",
       "error: invalid type: integer `5`, expected struct Availability"},
      {R"({"linux": {"jre-legacy": [{"availability": [1, 1], "manifest": "m", "version": ["8", "r"]}]}})",
       "error: invalid type: string \"m\", expected struct FileMap"},
      {R"({"linux": {"jre-legacy": [{"availability": [1, 1], "manifest": [], "version": 8}]}})",
       "error: invalid length 0, expected struct FileMap with 3 elements"},
      {R"({"linux": {"jre-legacy": [{"availability": [1, 1], "manifest": ["s", 1, "u"], "version": 8}]}})",
       "error: invalid type: integer `8`, expected struct Version"},
  });
}

TEST(JavaRuntimeRecords, FileManifest) {
  // The last entry has an empty path and an empty type, given as an array in the order type,
  // downloads, executable, target. It still counts as a file, so reading does not check the type
  // against known kinds; code using the manifest has to handle unknown ones.
  auto manifest = parse_java_file_manifest(
      R"({"files": {"bin": {"type": "directory"},)"
      R"( "bin/javaw.exe": {"type": "file", "executable": true, "downloads": {"lzma": null, "raw": )" +
      std::string(kFileMap) + R"(}},)"
      R"( "legal/LICENSE": {"type": "link", "target": "../LICENSE", "downloads": null},)"
      R"( "": ["", null, null, null]}})");
  ASSERT_TRUE(manifest) << manifest.error().display();
  ASSERT_EQ(manifest->files.size(), 4u);
  EXPECT_EQ(manifest->files.at("bin"), (JavaRuntimeFile{"directory", std::nullopt, std::nullopt, std::nullopt}));
  // An explicit null for lzma reads the same as leaving it out, while raw is filled.
  EXPECT_EQ(manifest->files.at("bin/javaw.exe"),
            (JavaRuntimeFile{"file", JavaRuntimeFileDownloads{std::nullopt, {"2fe4", 127, "https://x/manifest.json"}},
                             true, std::nullopt}));
  EXPECT_EQ(manifest->files.at("legal/LICENSE").target, "../LICENSE");
  // A null downloads leaves the optional empty, so a link entry carries just its type and target.
  EXPECT_FALSE(manifest->files.at("legal/LICENSE").downloads);

  // In [{}] the inner object is the files map, given by position, so it reads as an empty
  // manifest. Array forms need each element even where the field is optional, which is why three
  // values for a file entry fail. An lzma download alone is not enough, since raw is required
  // whenever downloads is present.
  testing::expect_read_outcome<JavaFileManifest>({
      {R"({"files": {}})", "ok"},
      {R"([{}])", "ok"},
      {R"([])", "error: invalid length 0, expected struct JavaFileManifest with 1 element"},
      {R"({"files": {"x": {"type": "file", "downloads": {"lzma": )" + std::string(kFileMap) + "}}}}",
       "error: missing field `raw`"},
      {R"({"files": {"x": {"type": "file", "downloads": {"raw": {"sha1": "s", "url": "u"}}}}})",
       "error: missing field `size`"},
      {R"({"files": {"x": {"type": "file", "downloads": 1}}})", "error: invalid type: integer `1`, expected struct Downloads"},
      {R"({"files": {"x": {"type": "file", "downloads": [null]}}})",
       "error: invalid length 1, expected struct Downloads with 2 elements"},
      {R"({"files": {"x": ["file", null, null]}})", "error: invalid length 3, expected struct File with 4 elements"},
      {R"({"files": {"x": 1}})", "error: invalid type: integer `1`, expected struct File"},
      {R"({"files": []})", "error: invalid type: sequence, expected a map"},
      {R"({"files": {"x": {}}})", "error: missing field `type`"},
      {R"("files")", "error: invalid type: string \"files\", expected struct JavaFileManifest"},
  });
}

}  // namespace
}  // namespace tarnwick
