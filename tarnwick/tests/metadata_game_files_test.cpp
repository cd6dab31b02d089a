/*
 * Checks how the records for a version's downloads, asset index, Java runtime and logging setup
 * are read from JSON and written back. Sample values go through a shared field check that is told
 * whether a field is required, optional or defaulted. Tables of input and expected text then pin
 * down the exact output or error message, and a last test compares one parsed record in memory.
 * The tests share nothing but two constant JSON samples, so they can run in any order.
 */
#include <gtest/gtest.h>

#include "minecraft/metadata/game_files.hpp"
#include "support/json_cases.hpp"
#include "util/json/document.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// Leaves out `path`, which a download entry may lack.
constexpr const char* kFile = R"({"sha1": "ab", "size": 5, "url": "https://x/client.jar"})";
// Serves as the `file` value of the logging records. It carries id, sha1, size and url without
// totalSize, the same shape the Logging table writes back.
constexpr const char* kAssetIndex = R"({"id": "client-1.12.xml", "sha1": "s", "size": 888, "url": "u"})";

TEST(GameFileRecords, FieldRules) {
  check_field_rules<Downloads>("Downloads", {{"client", kFile, Kind::Required},
                                             {"client_mappings", kFile, Kind::Optional},
                                             {"server", kFile, Kind::Required},
                                             {"server_mappings", kFile, Kind::Optional}});
  check_field_rules<AssetIndex>("AssetIndex", {{"id", R"("5")", Kind::Required},
                                               {"sha1", R"("9d58")", Kind::Required},
                                               {"size", "411581", Kind::Required},
                                               {"totalSize", "-2", Kind::Optional},
                                               {"url", R"("https://x/5.json")", Kind::Required}});
  // Defaulted is not the same as Optional: a missing component gets a value, while an explicit
  // null is an error.
  check_field_rules<JavaVersion>("JavaVersion", {{"component", R"("java-runtime-gamma")", Kind::Defaulted},
                                                 {"majorVersion", "17", Kind::Required}});
  // The std::string conversion is what makes + work here, as two character pointers cannot be
  // added.
  check_field_rules<Logging>(
      "Logging", {{"client", R"({"argument": "-Dlog4j.configurationFile=${path}", "file": )" +
                                 std::string(kAssetIndex) + R"(, "type": "log4j2-xml"})",
                   Kind::Required}});
  check_field_rules<LoggingClient>("LoggingClient", {{"argument", R"("-D${path}")", Kind::Required},
                                                     {"file", kAssetIndex, Kind::Required},
                                                     {"type", R"("log4j2-xml")", Kind::Required}});
}

TEST(GameFileRecords, WrittenForms) {
  // An array fills the fields by position. Both `[]` and `["jre-legacy"]` report length 1:
  // component at index 0 has a default and may be absent, so the error comes from majorVersion at
  // index 1, and the number is that index rather than the real element count.
  testing::expect_rewritten<JavaVersion>({
      {R"({"majorVersion": 8})", R"({"component":"jre-legacy","majorVersion":8})"},
      {R"({"majorVersion": 21, "component": "java-runtime-delta"})",
       R"({"component":"java-runtime-delta","majorVersion":21})"},
      {R"(["java-runtime-gamma", 17])", R"({"component":"java-runtime-gamma","majorVersion":17})"},
      {R"({"component": null, "majorVersion": 8})", "error: invalid type: null, expected a string"},
      {R"({"component": 8, "majorVersion": 8})", "error: invalid type: integer `8`, expected a string"},
      {R"({"component": "jre-legacy"})", "error: missing field `majorVersion`"},
      {R"([])", "error: invalid length 1, expected struct JavaVersion with 2 elements"},
      {R"(["jre-legacy"])", "error: invalid length 1, expected struct JavaVersion with 2 elements"},
      {R"({"majorVersion": 8.5})", "error: invalid type: floating point `8.5`, expected i64"},
      {R"(8)", "error: invalid type: integer `8`, expected struct JavaVersion"},
  });
  // Absent or null mappings vanish from the output, but a null `path` inside an entry is kept.
  // Output follows a fixed field order, so `server` given first still comes second, and the
  // unknown `windows_server` is dropped. Repeating a key fails even if both values are null, and
  // does so before the missing `client` is noticed. In array form the trailing optional field
  // still needs its null: three elements are refused.
  testing::expect_rewritten<Downloads>({
      {R"({"server": ["s", 2, "u2", null], "client": ["c", 1, "u1", null]})",
       R"({"client":{"sha1":"c","size":1,"url":"u1","path":null},"server":{"sha1":"s","size":2,"url":"u2","path":null}})"},
      {R"({"client": ["c", 1, "u1", null], "client_mappings": null, "server": ["s", 2, "u2", null]})",
       R"({"client":{"sha1":"c","size":1,"url":"u1","path":null},"server":{"sha1":"s","size":2,"url":"u2","path":null}})"},
      {R"([["c", 1, "u1", null], null, ["s", 2, "u2", null], null])",
       R"({"client":{"sha1":"c","size":1,"url":"u1","path":null},"server":{"sha1":"s","size":2,"url":"u2","path":null}})"},
      {R"({"client": ["c", 1, "u1", null], "client_mappings": ["m", 3, "u3", null], "server": ["s", 2, "u2", null],)"
       R"( "server_mappings": ["n", 4, "u4", null], "windows_server": ["w", 5, "u5", null]})",
       R"({"client":{"sha1":"c","size":1,"url":"u1","path":null},)"
       R"("client_mappings":{"sha1":"m","size":3,"url":"u3","path":null},)"
       R"("server":{"sha1":"s","size":2,"url":"u2","path":null},)"
       R"("server_mappings":{"sha1":"n","size":4,"url":"u4","path":null}})"},
      {R"({"client_mappings": null, "client_mappings": null})", "error: duplicate field `client_mappings`"},
      {R"([["c", 1, "u1", null], null, ["s", 2, "u2", null]])",
       "error: invalid length 3, expected struct Downloads with 4 elements"},
      {R"({"client": ["c", 1, "u1", null]})", "error: missing field `server`"},
      {R"({"client": {"sha1": "c", "url": "u"}, "server": ["s", 2, "u2", null]})", "error: missing field `size`"},
  });
  // Sizes are signed 64-bit integers, so -1 passes while 9223372036854775808, one above the
  // maximum, is out of range. Neither a fraction nor a quoted number is converted. A null
  // totalSize is left out on writing, yet it must hold its place in an array, or the url is found
  // missing.
  testing::expect_rewritten<AssetIndex>({
      {R"({"url": "u", "id": "5", "size": -1, "sha1": "s"})", R"({"id":"5","sha1":"s","size":-1,"url":"u"})"},
      {R"({"id": "5", "sha1": "s", "size": 1, "totalSize": null, "url": "u"})",
       R"({"id":"5","sha1":"s","size":1,"url":"u"})"},
      {R"({"id": "5", "sha1": "s", "size": 1, "totalSize": 639254540, "url": "u"})",
       R"({"id":"5","sha1":"s","size":1,"totalSize":639254540,"url":"u"})"},
      {R"(["5", "s", 1, null, "u"])", R"({"id":"5","sha1":"s","size":1,"url":"u"})"},
      {R"(["5", "s", 1, null])", "error: invalid length 4, expected struct AssetIndex with 5 elements"},
      {R"({"id": "5", "sha1": "s", "size": 1.5, "url": "u"})", "error: invalid type: floating point `1.5`, expected i64"},
      {R"({"id": "5", "sha1": "s", "size": "42", "url": "u"})", "error: invalid type: string \"42\", expected i64"},
      {R"({"id": "5", "sha1": "s", "size": 9223372036854775808, "url": "u"})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
  });
  // An error deep in the nesting surfaces with the inner message alone: the lost `url` belongs to
  // `file` inside `client`, and the text names neither.
  testing::expect_rewritten<Logging>({
      {R"({"client": {"argument": "a", "file": {"id": "f", "sha1": "s", "size": 1, "url": "u"}, "type": "t"}})",
       R"({"client":{"argument":"a","file":{"id":"f","sha1":"s","size":1,"url":"u"},"type":"t"}})"},
      {R"({})", "error: missing field `client`"},
      {R"([])", "error: invalid length 0, expected struct Logging with 1 element"},
      {R"({"client": {"argument": "a", "file": {"id": "f", "sha1": "s", "size": 1}, "type": "t"}})",
       "error: missing field `url`"},
  });
}

TEST(GameFileRecords, DefaultComponent) {
  EXPECT_EQ(default_java_component(), "jre-legacy");
  auto version = json::parse_document<JavaVersion>(R"({"majorVersion": 8})");
  // Ends the test on a parse failure, so the dereference below is not reached without a value.
  ASSERT_TRUE(version);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(*version, (JavaVersion{"jre-legacy", 8}));
}

}  // namespace
}  // namespace tarnwick
