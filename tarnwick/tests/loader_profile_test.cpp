/*
 * Feeds JSON texts to the reader of loader profiles and compares what comes back with literal
 * results. The table tests go through shared helpers that turn a read into one text, so a row can
 * expect an accepted document or an "error: " message in the same column. Other tests call the
 * parse functions directly, because they look at parsed members or at the parts of an error.
 * Fields are checked one by one first, then whole documents, and finally profiles stored in the
 * samples directory.
 */
#include <gtest/gtest.h>

#include <string>

#include "minecraft/loader/profile.hpp"
#include "support/json_cases.hpp"
#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// Serves both as a sample value in the field rules and as the downloads block whose artifact path
// LibraryValues reads back, so a change to the path here has to be made there too.
constexpr const char* kDownloads =
    R"({"artifact": {"sha1": "ab", "size": 3, "url": "https://x/g/a/1/a-1.jar", "path": "g/a/1/a-1.jar"}})";

// A profile whose one library holds `library`.
std::string profile_with_library(std::string_view library) {
  // The text is spliced in as it stands, without quoting or checking. Callers rely on that to put
  // a bare string or ill-formed UTF-8 in the place of a library. The type key is left out, which
  // the reader accepts.
  return R"({"id": "p", "inheritsFrom": "1.20.1", "releaseTime": "r", "time": "t", "mainClass": "M",)"
         R"( "arguments": {}, "libraries": [)" +
         std::string(library) + "]}";
}

TEST(LoaderProfileRecords, FieldRules) {
  // The text argument is the name that errors give the record, which differs from the C++ type:
  // LoaderLibrary is reported as "struct Library". Of its eight fields only name has to be
  // present. The sample size is negative because the field is a signed number.
  check_field_rules<LoaderLibrary>("Library",
                                   {{"name", R"("g:a:1")", Kind::Required},
                                    {"url", R"("https://maven.example/")", Kind::Optional},
                                    {"md5", R"("m")", Kind::Optional},
                                    {"sha1", R"("s1")", Kind::Optional},
                                    {"sha256", R"("s256")", Kind::Optional},
                                    {"sha512", R"("s512")", Kind::Optional},
                                    {"size", "-1", Kind::Optional},
                                    {"downloads", kDownloads, Kind::Optional}});
  // Here type is the one field that may be missing. The rows follow declaration order, the same
  // order in which the array form lists its elements and in which missing fields are looked for.
  check_field_rules<CustomMeta>("CustomMeta",
                                {{"id", R"("fabric-loader-1-1.20.1")", Kind::Required},
                                 {"inheritsFrom", R"("1.20.1")", Kind::Required},
                                 {"releaseTime", R"("2023-06-18T15:19:26+0000")", Kind::Required},
                                 {"time", R"("2023-06-18T15:19:26+0000")", Kind::Required},
                                 {"type", R"("release")", Kind::Optional},
                                 {"mainClass", R"("net.fabricmc.Knot")", Kind::Required},
                                 {"arguments", R"({"jvm": ["-Dx"]})", Kind::Required},
                                 {"libraries", R"([{"name": "g:a:1"}])", Kind::Required}});
}

TEST(LoaderProfileRecords, ProfileForms) {
  // Each row pairs an input with its outcome. An accepted document is written back without spaces,
  // in declaration order, with absent and null optional fields dropped; an empty list is kept, so
  // {"game": null, "jvm": []} becomes {"jvm":[]}. The array form needs all eight places: seven
  // elements give a length error and a ninth gives "trailing characters". The duplicate rows lack
  // most required keys, which shows that a repeated key is reported at once, before the check for
  // missing fields, and that a null first value still counts as seen.
  testing::expect_rewritten<CustomMeta>({
      // Libraries with only a name; `type` left out or null.
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M",)"
       R"( "arguments": {}, "libraries": [{"name": "g:a:1"}, {"name": "g:b:2"}]})",
       R"({"id":"p","inheritsFrom":"v","releaseTime":"r","time":"t","mainClass":"M","arguments":{},)"
       R"("libraries":[{"name":"g:a:1"},{"name":"g:b:2"}]})"},
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "type": null, "mainClass": "M",)"
       R"( "arguments": {"game": null, "jvm": []}, "libraries": []})",
       R"({"id":"p","inheritsFrom":"v","releaseTime":"r","time":"t","mainClass":"M","arguments":{"jvm":[]},)"
       R"("libraries":[]})"},
      // The array form, with null for `type`; a library as its name and seven nulls.
      {R"(["p", "v", "r", "t", null, "M", [null, ["-Dx"]], [["g:a:1", null, null, null, null, null, null, null]]])",
       R"({"id":"p","inheritsFrom":"v","releaseTime":"r","time":"t","mainClass":"M","arguments":{"jvm":["-Dx"]},)"
       R"("libraries":[{"name":"g:a:1"}]})"},
      {R"(["p", "v", "r", "t", null, "M", {}])",
       "error: invalid length 7, expected struct CustomMeta with 8 elements"},
      {R"(["p", "v", "r", "t", null, "M", {}, [], 1])", "error: trailing characters"},
      {R"(["p", "v", "r", "t", null, "M", {}, [],])", "error: trailing comma"},
      // Unknown keys anywhere are skipped, whatever they hold; they must still be well-formed.
      {R"({"flag": true, "id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M",)"
       R"( "arguments": {"extra": [{"a": 1}]}, "libraries": [{"name": "g:a:1", "x": {"y": [1, 2]}}], "z": [{}]})",
       R"({"id":"p","inheritsFrom":"v","releaseTime":"r","time":"t","mainClass":"M","arguments":{},)"
       R"("libraries":[{"name":"g:a:1"}]})"},
      {R"({"flag": [1, }, "id": "p"})", "error: expected value"},
      // Several keys missing: the first in declaration order is named.
      {R"({"mainClass": "M", "time": "t"})", "error: missing field `id`"},
      {R"({"id": "p", "time": "t", "libraries": []})", "error: missing field `inheritsFrom`"},
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M", "libraries": []})",
       "error: missing field `arguments`"},
      // Wrong kinds.
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M",)"
       R"( "arguments": null, "libraries": []})",
       "error: invalid type: null, expected struct Arguments"},
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M",)"
       R"( "arguments": {}, "libraries": null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M",)"
       R"( "arguments": {"game": "--demo"}, "libraries": []})",
       "error: invalid type: string \"--demo\", expected a sequence"},
      {R"({"id": 1})", "error: invalid type: integer `1`, expected a string"},
      {"null", "error: invalid type: null, expected struct CustomMeta"},
      {"", "error: EOF while parsing a value"},
      // A key twice, also after null.
      {R"({"type": null, "type": "release"})", "error: duplicate field `type`"},
      {R"({"id": "p", "id": "p"})", "error: duplicate field `id`"},
  });
}

// Covers the values a library entry may hold, first by outcome and then by reading each member
// back.
TEST(LoaderProfileRecords, LibraryValues) {
  // The size rows sit on the edge of a signed 64-bit integer: 9223372036854775807 is accepted, and
  // one more is an invalid value, not an invalid type. A number written with a fraction or
  // exponent is a floating point value even when it is whole, so 1e3 is refused and named as
  // 1000.0.
  const struct {
    std::string_view library;
    std::string_view outcome;
  } cases[] = {
      {R"({"name": "g:a:1", "size": -1})", "ok"},
      {R"({"name": "g:a:1", "size": 9223372036854775807})", "ok"},
      {R"({"name": "g:a:1", "size": null})", "ok"},
      {R"({"name": "g:a:1", "size": 9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"name": "g:a:1", "size": 1.0})",
       "error: invalid type: floating point `1.0`, expected i64"},
      {R"({"name": "g:a:1", "size": 1e3})",
       "error: invalid type: floating point `1000.0`, expected i64"},
      {R"({"name": "g:a:1", "size": "12"})", "error: invalid type: string \"12\", expected i64"},
      {R"({"name": null})", "error: invalid type: null, expected a string"},
      {R"({"url": "https://maven.example/"})", "error: missing field `name`"},
      {R"({"name": "g:a:1", "downloads": 5})",
       "error: invalid type: integer `5`, expected struct LibraryDownloads"},
      {R"("g:a:1")", "error: invalid type: string \"g:a:1\", expected struct Library"},
  };
  for (const auto& c : cases) {
    // The expected errors name the inner record or kind although the whole profile is read,
    // because a fault inside a library is passed up unchanged.
    EXPECT_EQ(testing::read_outcome<CustomMeta>(profile_with_library(c.library)), c.outcome)
        << c.library;
  }
  // Each text member gets a value of its own, so two hashes stored in each other's place would
  // fail the comparisons below.
  auto profile = parse_custom_meta_text(profile_with_library(
      R"({"name": "g:a:1", "url": "u", "md5": "m", "sha1": "s", "sha256": "s2", "sha512": "s5", "size": -1,)"
      R"( "downloads": )" +
      std::string(kDownloads) + "}"));
  ASSERT_TRUE(profile) << profile.error().display();
  ASSERT_EQ(profile->libraries.size(), 1u);
  const LoaderLibrary& library = profile->libraries[0];
  EXPECT_EQ(library.url, "u");
  EXPECT_EQ(library.md5, "m");
  EXPECT_EQ(library.sha1, "s");
  EXPECT_EQ(library.sha256, "s2");
  EXPECT_EQ(library.sha512, "s5");
  EXPECT_EQ(library.size, -1);
  // Both levels are optional. They are checked together with a fatal assertion because the next
  // line reads through them.
  ASSERT_TRUE(library.downloads && library.downloads->artifact);
  EXPECT_EQ(library.downloads->artifact->path, "g/a/1/a-1.jar");
}

// Uses the byte and text entry points directly to check what may follow a document and how
// undecodable bytes are reported.
TEST(LoaderProfileRecords, DocumentEndAndText) {
  const std::string profile = profile_with_library(R"({"name": "g:a:1"})");
  // JSON whitespace after the closing brace, here a space, a tab, a carriage return and newlines,
  // is part of a valid document.
  EXPECT_TRUE(parse_custom_meta_bytes(profile + " \t\r\n\n"));
  // Anything else after the first document is an error, even a second complete profile that would
  // be valid alone.
  for (const std::string& input : {profile + " x", profile + " {}", profile + profile}) {
    auto read = parse_custom_meta_bytes(input);
    ASSERT_FALSE(read) << input;
    EXPECT_EQ(read.error().message, "trailing characters");
    // The message member holds the bare text; the position is kept apart from it, so the
    // comparison above needs no line or column.
    EXPECT_TRUE(read.error().has_position());
  }
  auto empty = parse_custom_meta_text("");
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message, "EOF while parsing a value");

  // The byte C3 opens a two-byte UTF-8 sequence, but 28 is a plain "(" and cannot continue it. An
  // ordinary literal is used because a raw one would not turn the escapes into bytes.
  auto bad_text = parse_custom_meta_bytes(profile_with_library("{\"name\": \"g:a:\xC3\x28\"}"));
  ASSERT_FALSE(bad_text);
  EXPECT_NE(bad_text.error().message.find("invalid unicode"), std::string::npos)
      << bad_text.error().message;
  // FF cannot occur in UTF-8. The key would match no field, yet it is still decoded and refused.
  auto bad_key = parse_custom_meta_bytes("{\"\xFF\": 1}");
  ASSERT_FALSE(bad_key);
  EXPECT_NE(bad_key.error().message.find("invalid unicode"), std::string::npos)
      << bad_key.error().message;
}

TEST(LoaderProfileRecords, NestingIsLimited) {
  // With the loop below this makes 201 opening brackets and no closing one. The reader therefore
  // has to stop at the depth limit, since reading on to the end would give an EOF error instead.
  std::string deep = "[";
  for (int i = 0; i < 200; ++i) deep += "[";
  auto too_deep = parse_custom_meta_text(
      R"({"id": "p", "inheritsFrom": "v", "releaseTime": "r", "time": "t", "mainClass": "M", "arguments": {"game": )" +
      deep);
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "recursion limit exceeded");
  // Skipped values take nothing from the allowance.
  std::string skipped = deep.substr(1);
  // 200 opening brackets remain after the first is cut off, and 200 closing ones balance them. The
  // value has to be well-formed because skipped values are still checked.
  skipped += std::string(200, ']');
  EXPECT_TRUE(parse_custom_meta_text(
      profile_with_library(R"({"name": "g:a:1", "deep": )" + skipped + "}")));
}

// Reads stored profiles of Fabric, Forge and NeoForge, which differ in where they keep their
// library data.
TEST(LoaderProfileRecords, RealProfiles) {
  const auto fabric = testing::samples_dir() / "fabric" / "fabric-loader-0.14.21-1.20.1.json";
  auto profile = parse_custom_meta_bytes(testing::read_file(fabric));
  ASSERT_TRUE(profile) << profile.error().display();
  EXPECT_EQ(profile->id, "fabric-loader-0.14.21-1.20.1");
  EXPECT_EQ(profile->inherits_from, "1.20.1");
  EXPECT_EQ(profile->type, "release");
  EXPECT_EQ(profile->main_class, "net.fabricmc.loader.impl.launch.knot.KnotClient");
  // The spaces after the equals sign and at the end belong to the one argument; it is neither
  // trimmed nor split.
  EXPECT_EQ(profile->arguments.jvm,
            std::vector<Element>{"-DFabricMcEmu= net.minecraft.client.main.Main "});
  // The list is present and empty. An absent list would not compare equal to an empty vector.
  EXPECT_EQ(profile->arguments.game, std::vector<Element>{});
  ASSERT_EQ(profile->libraries.size(), 11u);
  // Members not named in the initialiser keep their defaults, so the comparison also proves that
  // this entry has no hashes, size or downloads.
  EXPECT_EQ(profile->libraries.back(), (LoaderLibrary{.name = "net.fabricmc:fabric-loader:0.14.21",
                                                      .url = "https://maven.fabricmc.net/"}));

  // The Forge and NeoForge profiles carry their libraries' downloads.
  for (const char* name : {"forge/1.20.1-47.2.0/version.json", "neoforge/21.1.77/version.json"}) {
    SCOPED_TRACE(name);
    auto stored = read_json_file<CustomMeta>(testing::samples_dir() / name);
    ASSERT_TRUE(stored) << stored.error().debug();
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(stored->libraries.empty());
    for (const LoaderLibrary& library : stored->libraries) {
      EXPECT_TRUE(library.downloads && library.downloads->artifact) << library.name;
    }
  }
  // A legacy Forge profile has no `arguments`: no second form is tried.
  auto legacy =
      read_json_file<CustomMeta>(testing::samples_dir() / "forge/1.12.2-14.23.5.2859/version.json");
  ASSERT_FALSE(legacy);
  // The file reader wraps JSON faults in the general error type. The kind is asserted first
  // because the next line dereferences the JSON part.
  ASSERT_EQ(legacy.error().kind(), TarnwickError::Kind::Json);
  EXPECT_EQ(legacy.error().json_error()->message, "missing field `arguments`");
}

}  // namespace
}  // namespace tarnwick
