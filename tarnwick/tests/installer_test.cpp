/*
 * Tests reading an installer profile from JSON into the Installer record. Small documents are read
 * and either written back as compact JSON or reduced to their error text, which pins down both the
 * accepted forms and the exact messages. Further tests check the position an error reports and
 * read real Forge and NeoForge profiles through the file reader, where a parse failure arrives
 * wrapped in the program's own error type.
 */
#include "minecraft/loader/installer.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/json_cases.hpp"
#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// Leaves out `sides`, which the record can also hold, so the field rules run on a processor with
// just these three keys.
constexpr std::string_view kProcessor = R"({"jar": "g:p:1", "classpath": [], "args": ["{SIDE}"]})";

TEST(InstallerRecord, FieldRules) {
  // The names are the JSON keys, so mirrorList is the key that fills mirror_list. Only libraries
  // is required.
  check_field_rules<Installer>(
      "Installer",
      {{"data", R"({"BINPATCH": {"client": "/data/client.lzma", "server": "/data/server.lzma"}})",
        Kind::Optional},
       {"processors", "[" + std::string(kProcessor) + "]", Kind::Optional},
       {"libraries", R"([{"name": "g:lib:1"}])", Kind::Required},
       {"mirrorList", R"("https://example.invalid/mirrors")", Kind::Optional}});
}

TEST(InstallerRecord, Readings) {
  // Each pair is an input and either its rewritten form or its error. Optional fields that are
  // null or absent are left out when writing. A repeated key inside the data map keeps its later
  // value, while a repeated field of the record itself is an error. An array is read by position
  // as data, processors, libraries, mirrorList and must hold all four: three elements fail even
  // though the missing one is optional.
  testing::expect_rewritten<Installer>({
      {R"({"libraries": []})", R"({"libraries":[]})"},
      {R"({"data": null, "processors": null, "libraries": [], "mirrorList": null})",
       R"({"libraries":[]})"},
      // Undeclared keys of any shape are skipped; a key differing only in case is undeclared.
      {R"({"minecraft": "1.20.1", "icon": "x", "install": {"a": [1, {"b": null}]}, "Libraries": 5, "libraries": [],
          "_comment_": ["a", "b"]})",
       R"({"libraries":[]})"},
      {R"({"data": {"K": {"client": "a", "server": ""}, "K": {"client": "b", "server": ""}}, "libraries": []})",
       R"({"data":{"K":{"client":"b","server":""}},"libraries":[]})"},
      {"[null, null, [], null]", R"({"libraries":[]})"},
      {"{\"libraries\": []}\r\n\n", R"({"libraries":[]})"},
      // Failures.
      {R"({"data": {}, "processors": [], "mirrorList": "m"})", "error: missing field `libraries`"},
      {R"({"Libraries": []})", "error: missing field `libraries`"},
      {R"({"libraries": null})", "error: invalid type: null, expected a sequence"},
      {R"({"libraries": {}})", "error: invalid type: map, expected a sequence"},
      {R"({"processors": {}, "libraries": []})", "error: invalid type: map, expected a sequence"},
      {R"({"data": [], "libraries": []})", "error: invalid type: sequence, expected a map"},
      {R"({"mirrorList": ["m"], "libraries": []})",
       "error: invalid type: sequence, expected a string"},
      {R"({"mirrorList": {}, "libraries": []})", "error: invalid type: map, expected a string"},
      {R"({"libraries": [], "libraries": []})", "error: duplicate field `libraries`"},
      {R"({"libraries": [{"url": "u"}]})", "error: missing field `name`"},
      {R"({"processors": [{"jar": "j", "args": []}], "libraries": []})",
       "error: missing field `classpath`"},
      {"[null, null, []]", "error: invalid length 3, expected struct Installer with 4 elements"},
      {"[null, null, [], null, null]", "error: trailing characters"},
      {"[null, null, [], null,]", "error: trailing comma"},
      {R"({"libraries": []} {})", "error: trailing characters"},
      {"true", "error: invalid type: boolean `true`, expected struct Installer"},
  });
}

TEST(InstallerRecord, ErrorsCarryTheirPosition) {
  auto read = parse_installer_text("{\n  \"libraries\": null\n}");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().message, "invalid type: null, expected a sequence");
  // The position is that of the last character read of the offending value. In the second line two
  // spaces, the quoted key, the colon and a space fill columns 1 to 15, so null covers 16 to 19.
  EXPECT_EQ(read.error().line, 2u);
  EXPECT_EQ(read.error().column, 19u);
}

// The real installer profiles: the modern ones read, the legacy one (libraries under
// "versionInfo") does not.
TEST(InstallerRecord, RealSamples) {
  const auto folder = testing::samples_dir();
  struct Sample {
    std::string path;
    std::size_t data;
    std::size_t processors;
    std::size_t libraries;
  };
  // The counts are data entries, processors and libraries. The 1.12.2 profile has the first two
  // present but empty, so they must read as empty containers and not as absent.
  for (const auto& sample : {Sample{"forge/1.12.2-14.23.5.2859/install_profile.json", 0, 0, 2},
                             Sample{"forge/1.20.1-47.2.0/install_profile.json", 13, 10, 46},
                             Sample{"neoforge/21.1.77/install_profile.json", 10, 10, 88}}) {
    SCOPED_TRACE(sample.path);
    auto installer = read_json_file<Installer>(folder / sample.path);
    ASSERT_TRUE(installer) << installer.error().display();
    // A fatal check, because the next line dereferences the optional; the same holds for
    // processors below.
    ASSERT_TRUE(installer->data);
    EXPECT_EQ(installer->data->size(), sample.data);
    ASSERT_TRUE(installer->processors);
    EXPECT_EQ(installer->processors->size(), sample.processors);
    EXPECT_EQ(installer->libraries.size(), sample.libraries);
  }

  auto forge = read_json_file<Installer>(folder / "forge/1.20.1-47.2.0/install_profile.json");
  ASSERT_TRUE(forge);
  EXPECT_EQ(forge->data->at("BINPATCH"), (Data{"/data/client.lzma", "/data/server.lzma"}));
  EXPECT_EQ(forge->mirror_list, "https://files.minecraftforge.net/mirrors-2.0.json");
  // The index starts at 0, so this is the seventh of the ten processors.
  EXPECT_EQ(forge->processors->at(6).sides, std::vector<std::string>{"client"});
  EXPECT_EQ(forge->libraries.front().name, "com.github.jponge:lzma-java:1.3");
  ASSERT_TRUE(forge->libraries.front().downloads);
  EXPECT_EQ(forge->libraries.front().downloads->artifact->sha1,
            "a25db9d4d385ccda4825ae1b47a7a61d86e595af");

  auto legacy =
      read_json_file<Installer>(folder / "forge/1.7.10-10.13.4.1614/install_profile.json");
  ASSERT_FALSE(legacy);
  // The file reader reports a parse failure as kind Json and keeps the parser's own error
  // reachable, so its message can still be compared word for word.
  EXPECT_EQ(legacy.error().kind(), TarnwickError::Kind::Json);
  EXPECT_EQ(legacy.error().json_error()->message, "missing field `libraries`");
}

}  // namespace
}  // namespace tarnwick
