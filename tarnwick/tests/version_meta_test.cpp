/*
 * Tests reading and writing of the version metadata record. Most inputs are built from one set of
 * required members, to which a test adds the member it is about; the result is compared either as
 * an error text, as rewritten JSON or as the parsed value. The direct comparisons pin down the
 * order of written members, the treatment of null and the columns in error messages, so a change
 * to any of these shows here. A filled document built in code then goes through writing and
 * reading and has to come back equal.
 */
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>

#include "minecraft/metadata/version_meta.hpp"
#include "support/json_cases.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// Spaced on purpose: the written form has no spaces, so a comparison shows that the text was
// really rebuilt. It also serves as the log file's description in the `logging` sample.
constexpr std::string_view kAssetIndex = R"({"id": "5", "sha1": "s", "size": 1, "url": "u"})";
constexpr std::string_view kDownloads =
    R"({"client": {"sha1": "c", "size": 1, "url": "u1"}, "server": {"sha1": "s", "size": 2, "url": "u2"}})";

// The nine required keys, in declaration order.
std::string required_members() {
  // Returned without the outer braces, so that a test can put further members before or after
  // these.
  return R"("assetIndex": )" + std::string(kAssetIndex) + R"(, "assets": "5", "downloads": )" +
         std::string(kDownloads) +
         R"(, "id": "1.20.1", "libraries": [], "mainClass": "net.minecraft.client.main.Main",)"
         R"( "releaseTime": "2023-06-12T13:25:51+00:00", "time": "2023-06-12T13:25:51+00:00", "type": "release")";
}

// The compact form of required_members(). Absent optional members differ here: `path` and `data`
// are written as null, while others, such as `arguments` or `processors`, are left out entirely.
constexpr std::string_view kMinimalWritten =
    R"({"assetIndex":{"id":"5","sha1":"s","size":1,"url":"u"},"assets":"5",)"
    R"("downloads":{"client":{"sha1":"c","size":1,"url":"u1","path":null},)"
    R"("server":{"sha1":"s","size":2,"url":"u2","path":null}},"id":"1.20.1","libraries":[],)"
    R"("mainClass":"net.minecraft.client.main.Main","releaseTime":"2023-06-12T13:25:51+00:00",)"
    R"("time":"2023-06-12T13:25:51+00:00","type":"release","data":null})";

// Gives "ok" for a document that reads well, so accepted and refused inputs fit in one table of
// expected texts.
std::string display_error(std::string_view input) {
  auto meta = parse_version_meta(input);
  return meta ? "ok" : meta.error().display();
}

std::string written(std::string_view input) { return testing::rewritten<VersionMeta>(input); }

TEST(VersionMetaRecord, FieldRules) {
  // One row for each of the 17 members, in the order of the array form: the JSON name, a valid
  // sample value and whether the member may be missing. Nine are required, the same nine that
  // required_members() supplies.
  check_field_rules<VersionMeta>(
      "VersionMeta",
      {{"arguments", R"({"game": ["--demo"], "jvm": []})", Kind::Optional},
       {"assetIndex", kAssetIndex, Kind::Required},
       {"assets", R"("5")", Kind::Required},
       {"complianceLevel", "1", Kind::Optional},
       {"downloads", kDownloads, Kind::Required},
       {"id", R"("1.20.1")", Kind::Required},
       {"javaVersion", R"({"majorVersion": 17})", Kind::Optional},
       {"libraries", R"([{"name": "g:a:1"}])", Kind::Required},
       {"logging", R"({"client": {"argument": "a", "file": )" + std::string(kAssetIndex) + R"(, "type": "t"}})",
        Kind::Optional},
       {"mainClass", R"("Main")", Kind::Required},
       {"minimumLauncherVersion", "21", Kind::Optional},
       {"minecraftArguments", R"("--username ${auth_player_name}")", Kind::Optional},
       {"releaseTime", R"("r")", Kind::Required},
       {"time", R"("t")", Kind::Required},
       {"type", R"("snapshot")", Kind::Required},
       {"processors", R"([{"classpath": [], "args": [], "jar": "j"}])", Kind::Optional},
       {"data", R"({"SIDE": {"client": "client", "server": "server"}})", Kind::Optional}});
}

TEST(VersionMetaRecord, WrittenForms) {
  const std::string required = required_members();
  EXPECT_EQ(written("{" + required + "}"), kMinimalWritten);
  // An explicit null reads the same as a missing optional member, so the output doesn't change.
  EXPECT_EQ(written("{" + required +
                    R"(, "arguments": null, "complianceLevel": null, "javaVersion": null, "logging": null,)"
                    R"( "minimumLauncherVersion": null, "minecraftArguments": null, "processors": null, "data": null})"),
            kMinimalWritten);
  // The array form has no names, so all 17 positions have to be filled, with null standing in for
  // the optional members that are absent.
  EXPECT_EQ(written(R"([null, )" + std::string(kAssetIndex) + R"(, "5", null, )" + std::string(kDownloads) +
                    R"(, "1.20.1", null, [], null, "net.minecraft.client.main.Main", null, null,)"
                    R"( "2023-06-12T13:25:51+00:00", "2023-06-12T13:25:51+00:00", "release", null, null])"),
            kMinimalWritten);

  // Each optional member, present, in its place.
  auto with = [&](std::string_view members) { return written("{" + std::string(members) + ", " + required + "}"); };
  // Makes the expected text by inserting into the minimal form: one piece right after the opening
  // brace, the other between `type` and `data`. As `with` puts the tested member first in the
  // input, a match proves that the output follows declaration order and not input order.
  auto expected_with = [](std::string_view before_asset_index, std::string_view after_type) {
    std::string text(kMinimalWritten);
    text.insert(1, before_asset_index);
    // Searched after the first insertion, which has moved everything behind it.
    const auto type_end = text.find(R"("type":"release")") + std::string_view(R"("type":"release")").size();
    text.insert(type_end, after_type);
    return text;
  };
  // Drops the last five characters, `null}`, so the text ends in `"data":` and a different value
  // and the closing brace can follow.
  const std::string minimal_without_data(kMinimalWritten.substr(0, kMinimalWritten.size() - 5));
  EXPECT_EQ(with(R"("data": {})"), minimal_without_data + "{}}");
  EXPECT_EQ(with(R"("processors": [])"), expected_with("", R"(,"processors":[])"));
  EXPECT_EQ(with(R"("arguments": {"game": [], "jvm": []})"), expected_with(R"("arguments":{"game":[],"jvm":[]},)", ""));

  // Cuts one member out of the written text, from its key to the next comma or closing brace. That
  // suits numbers and strings without those characters, not nested values. If the key is missing,
  // the whole text is returned, so the failure message shows it.
  auto field_written = [&](std::string_view member, std::string_view key) {
    const std::string text = with(member);
    const auto at = text.find("\"" + std::string(key) + "\":");
    return at == std::string::npos ? text : text.substr(at, text.find_first_of(",}", at) - at);
  };
  EXPECT_EQ(field_written(R"("complianceLevel": -1)", "complianceLevel"), R"("complianceLevel":-1)");
  EXPECT_EQ(field_written(R"("minimumLauncherVersion": 21)", "minimumLauncherVersion"), R"("minimumLauncherVersion":21)");
  EXPECT_EQ(field_written(R"("minecraftArguments": "--a b")", "minecraftArguments"), R"("minecraftArguments":"--a b")");

  // `type` takes any text; the written text is the same.
  std::string pending = "{" + required + "}";
  // 17 is the length of `"type": "release"` with its space: 6 for the key, 2 for colon and space,
  // 9 for the value.
  pending.replace(pending.find(R"("type": "release")"), 17, R"("type": "Pending")");
  EXPECT_NE(written(pending).find(R"("type":"Pending")"), std::string::npos);
}

TEST(VersionMetaRecord, DataMapKeepsTheLaterValue) {
  // A repeated key inside the `data` map replaces the earlier value, whereas a repeated member of
  // the record itself is an error. The entries also mix the object form and the two-element array
  // form.
  auto meta = parse_version_meta(
      "{" + required_members() +
      R"(, "data": {"SIDE": {"client": "first", "server": ""}, "ROOT": ["r", ""], "SIDE": ["client", ""]}})");
  ASSERT_TRUE(meta) << meta.error().display();
  ASSERT_TRUE(meta->data);
  EXPECT_EQ(*meta->data, (std::map<std::string, Data>{{"ROOT", {"r", ""}}, {"SIDE", {"client", ""}}}));
}

TEST(VersionMetaRecord, ReadingErrorsWithPositions) {
  const std::string document = "{" + required_members() + "}";
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      {"{}", "missing field `assetIndex` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct VersionMeta with 17 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct VersionMeta at line 1 column 1"},
      {"\xEF\xBB\xBF" + document, "expected value at line 1 column 1"},
      {"<!DOCTYPE html>", "expected value at line 1 column 1"},
      {document + "\n  \t\r\n", "ok"},
      {document + document, "trailing characters at line 1 column " + std::to_string(document.size() + 1)},
      {document + "\nx", "trailing characters at line 2 column 1"},
      {"{\n  \"id\": null}", "invalid type: null, expected a string at line 2 column 12"},
      {"{\n  \"\\u0069d\": 1}", "invalid type: integer `1`, expected a string at line 2 column 14"},
      {"{\"libraries\": [], \"libraries\": []}", "duplicate field `libraries` at line 1 column 29"},
  };
  for (const auto& c : cases) EXPECT_EQ(display_error(c.input), c.expected) << c.input;
}

TEST(VersionMetaRecord, ValuesAndBytes) {
  const std::string required = required_members();
  auto with = [&](std::string_view member) { return display_error("{" + required + ", " + std::string(member) + "}"); };
  EXPECT_EQ(with(R"("complianceLevel": -9223372036854775808)"), "ok");
  // One above the largest i64, next to the smallest one accepted above. The comparisons cut the
  // message before the line and column numbers, which depend on the length of the required
  // members.
  EXPECT_EQ(with(R"("complianceLevel": 9223372036854775808)").substr(0, 66),
            "invalid value: integer `9223372036854775808`, expected i64 at line");
  // A fraction part makes the number a floating point one, even when its value is whole.
  EXPECT_EQ(with(R"("complianceLevel": 1.0)").substr(0, 52), "invalid type: floating point `1.0`, expected i64 at ");
  // Negative zero has no integer form, so it is read as the floating point -0.0 and refused.
  EXPECT_EQ(with(R"("complianceLevel": -0)").substr(0, 53), "invalid type: floating point `-0.0`, expected i64 at ");
  EXPECT_EQ(with(R"("minimumLauncherVersion": 2.5)").substr(0, 52), "invalid type: floating point `2.5`, expected i64 at ");
  // Text must be UTF-8 where it is read; skipped values are not looked into.
  EXPECT_EQ(with("\"minecraftArguments\": \"a\xFF\"").substr(0, 26), "invalid unicode code point");
  EXPECT_EQ(with("\"comment\": \"a\xFF\""), "ok");
  EXPECT_EQ(with("\"minecraftArguments\": \"gr\xC3\xBC\xC3\x9F\""), "ok");
  // Deep nesting costs nothing under an undeclared key; inside an argument entry it is refused.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(with(R"("extra": )" + deep), "ok");
  EXPECT_EQ(with(R"("arguments": {"game": [)" + deep + R"(], "jvm": []})").substr(0, 24), "recursion limit exceeded");
}

// A document with every member filled, as an installer-based loader leaves it.
VersionMeta full_document() {
  VersionMeta meta;
  // Game arguments come first, then those for the JVM. Together they cover plain text elements and
  // elements bound to rules, and for the latter both value forms, a list of strings and a single
  // string.
  meta.arguments = Arguments{
      {Element{"--username"}, Element{"${auth_player_name}"},
       Element{Class{{Rule{RuleAction::Allow, std::nullopt, Features{true, std::nullopt, std::nullopt, std::nullopt,
                                                                    std::nullopt, std::nullopt}}},
                     Value{std::vector<std::string>{"--demo"}}}}},
      {Element{Class{{Rule{RuleAction::Allow, Os{OsName::Windows, std::nullopt}, std::nullopt}},
                     Value{"-XX:HeapDumpPath=x.heapdump"}}},
       Element{Class{{Rule{RuleAction::Allow, Os{std::nullopt, "x86"}, std::nullopt}}, Value{"-Xss1M"}}},
       Element{"-cp"}, Element{"${classpath}"}},
  };
  // The total size is given here and left out in the log file's entry further down, which has the
  // same type, so both states of that optional member pass through the round trip.
  meta.asset_index = AssetIndex{"5", "9d58fdd2538c6877fb5c5c558ebc60ee0b6d0e84", 411581, 639254540, "https://x/5.json"};
  meta.assets = "5";
  meta.compliance_level = 1;
  meta.downloads = Downloads{File{"c", 23028853, "https://x/client.jar", std::nullopt},
                             File{"cm", 8171773, "https://x/client.txt", std::nullopt},
                             File{"s", 49150256, "https://x/server.jar", std::nullopt}, std::nullopt};
  meta.id = "1.20.1-forge-47.2.0";
  meta.java_version = JavaVersion{"java-runtime-gamma", 17};
  // The three libraries differ in what they fill: this one has classifiers, rules, extraction and
  // natives, the next has an empty hash, size 0 and skip_args, and the last has nothing but a
  // name.
  Library native;
  native.name = "org.lwjgl.lwjgl:lwjgl-platform:2.9.4-nightly-20150209";
  native.downloads = LibraryDownloads{
      File{"a", 22, "https://x/a.jar", "org/lwjgl/a.jar"},
      Classifiers{std::nullopt, File{"o", 1, "https://x/o.jar", "o.jar"}, std::nullopt,
                  File{"w", 2, "https://x/w.jar", "w.jar"}}};
  native.rules = std::vector<Rule>{{RuleAction::Allow, std::nullopt, std::nullopt},
                                   {RuleAction::Disallow, Os{OsName::Osx, std::nullopt}, std::nullopt}};
  native.extract = Extract{{"META-INF/"}};
  native.natives = Natives{"natives-linux", std::nullopt, std::nullopt, "natives-osx", "natives-windows-${arch}"};
  Library installer_only;
  installer_only.name = "net.minecraftforge:installertools:1.3.0";
  installer_only.downloads = LibraryDownloads{File{"", 0, "https://maven/x.jar", "/games/libraries/x.jar"}, std::nullopt};
  installer_only.skip_args = true;
  Library bare;
  bare.name = "g:bare:1";
  meta.libraries = {native, installer_only, bare};
  meta.logging = Logging{LoggingClient{"-Dlog4j.configurationFile=${path}",
                                       AssetIndex{"client-1.12.xml", "bd65", 888, std::nullopt, "https://x/l.xml"},
                                       "log4j2-xml"}};
  meta.main_class = "cpw.mods.bootstraplauncher.BootstrapLauncher";
  meta.minimum_launcher_version = 21;
  // The quotes and the tab have to be escaped when written; the round trip shows that they come
  // back as they were.
  meta.minecraft_arguments = "--username ${auth_player_name} \"quoted\"\ttab";
  meta.release_time = "2023-06-12T13:25:51+00:00";
  meta.time = "2023-06-12T13:25:51+00:00";
  meta.type = "release";
  // The first processor fills its optional members, while the second has empty lists, absent
  // members and the flag turned off, so that empty and absent values are covered as well.
  meta.processors = std::vector<Processor>{
      Processor{{"net.minecraftforge:binarypatcher:1.1.1"}, {"--clean", "{MC_SLIM}", "[g:a:1]"}, std::vector<std::string>{"client"},
                std::map<std::string, std::string>{{"{MC_SLIM}", "{MC_SLIM_SHA}"}, {"{MC_EXTRA}", "x"}},
                "net.minecraftforge:installertools:1.3.0", true},
      Processor{{}, {}, std::nullopt, std::nullopt, "g:j:1", false},
  };
  meta.data = std::map<std::string, Data>{{"SIDE", {"client", ""}}, {"MC_SLIM", {"[net.minecraft:client:1.20.1:slim]", "'x'"}}};
  return meta;
}

TEST(VersionMetaRecord, RoundTrip) {
  const VersionMeta meta = full_document();
  // Starts with text in the buffer to show that the serializer adds to it and doesn't clear it.
  std::string out = "prefix:";
  serialize_version_meta(meta, out);
  // Searching backwards from position 0 can match only at the start, which makes this a prefix
  // test.
  ASSERT_EQ(out.rfind("prefix:{\"arguments\":", 0), 0u) << "appends to the buffer";
  // Skips the 7 characters of "prefix:".
  const std::string text = out.substr(7);
  EXPECT_EQ(text.find('\n'), std::string::npos);
  auto read = parse_version_meta(text);
  ASSERT_TRUE(read) << read.error().display();
  // Equality of the records shows that nothing was lost on the way; writing the copy again must
  // then give the same bytes, so the output is stable too.
  EXPECT_EQ(*read, meta);
  std::string again;
  serialize_version_meta(*read, again);
  EXPECT_EQ(again, text);
}

}  // namespace
}  // namespace tarnwick
