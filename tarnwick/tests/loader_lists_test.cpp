/*
 * Fixes how lists of loaders and game versions are read from JSON, down to the exact wording of
 * the errors. Single records go through shared helpers that compare either the record written back
 * as JSON or the message; whole response bodies go through the parse functions, first with small
 * texts and then with sample files. Changing a message, the order of fields or the tolerance for
 * extra data therefore shows up here.
 */
#include "minecraft/loader/loader_lists.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/json_cases.hpp"
#include "support/samples.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// A null separator gives this message, unlike other fields, where null is reported as an invalid
// type, so the separator rows below pass it explicitly.
constexpr std::string_view kSeparatorNull = "expected value";

TEST(LoaderListRecords, FieldRules) {
  // A row holds a field's name, a valid value as JSON text and its rule; the separator rows add
  // the message for null.
  check_field_rules<FabricLoader>(
      "FabricLoader", {{"separator", R"("+build.")", Kind::Required, kSeparatorNull},
                       {"build", "203", Kind::Required},
                       {"maven", R"("net.fabricmc:fabric-loader:0.8.9+build.203")", Kind::Required},
                       {"version", R"("0.8.9+build.203")", Kind::Required},
                       {"stable", "true", Kind::Required}});
  // There is no row for `stable`, the one field in which these entries differ from Fabric's.
  check_field_rules<QuiltLoader>("QuiltLoader",
                                 {{"separator", R"(".")", Kind::Required, kSeparatorNull},
                                  {"build", "1", Kind::Required},
                                  {"maven", R"("org.quiltmc:quilt-loader:0.26.4")", Kind::Required},
                                  {"version", R"("0.26.4")", Kind::Required}});
  check_field_rules<GameVersionEntry>(
      "Version", {{"version", R"("1.20.1")", Kind::Required}, {"stable", "false", Kind::Required}});
}

TEST(LoaderListRecords, EntryValues) {
  // Each pair is an input and either its compact rewriting or "error: " with the message. A record
  // may be an object or an array in field order, and an array needs all five elements. The
  // separator may also be an object with a single key and a null value. Unknown members such as
  // "x" are skipped, but a repeated known one is an error. `build` is a signed 64-bit integer:
  // 9223372036854775807, the largest, passes, one more is refused, and so is 1.0 although it is
  // whole.
  testing::expect_rewritten<FabricLoader>({
      {R"({"separator": ".", "build": 12, "maven": "m", "version": "v", "stable": true})",
       R"({"separator":".","build":12,"maven":"m","version":"v","stable":true})"},
      {R"([".", 12, "m", "v", true])",
       R"({"separator":".","build":12,"maven":"m","version":"v","stable":true})"},
      {R"([".", 12, "m"])",
       "error: invalid length 3, expected struct FabricLoader with 5 elements"},
      {R"({"separator": {".": null}, "build": -5, "maven": "m", "version": "v", "stable": false, "x": {"y": [1]}})",
       R"({"separator":".","build":-5,"maven":"m","version":"v","stable":false})"},
      {R"({"separator": "+build.", "build": 9223372036854775807, "maven": "m", "version": "v", "stable": true})",
       R"({"separator":"+build.","build":9223372036854775807,"maven":"m","version":"v","stable":true})"},
      {R"({"separator": "+build", "build": 1, "maven": "m", "version": "v", "stable": true})",
       "error: unknown variant `+build`, expected `+build.` or `.`"},
      {R"({"separator": {".": 1}, "build": 1, "maven": "m", "version": "v", "stable": true})",
       "error: invalid type: integer `1`, expected unit"},
      {R"({"separator": {".": null, "+build.": null}, "build": 1, "maven": "m", "version": "v", "stable": true})",
       "error: expected value"},
      {R"({"separator": 1, "build": 1, "maven": "m", "version": "v", "stable": true})",
       "error: expected value"},
      {R"({"separator": ".", "build": 9223372036854775808, "maven": "m", "version": "v", "stable": true})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"separator": ".", "build": 1.0, "maven": "m", "version": "v", "stable": true})",
       "error: invalid type: floating point `1.0`, expected i64"},
      {R"({"separator": ".", "build": 1, "maven": "m", "version": "v", "stable": "true"})",
       "error: invalid type: string \"true\", expected a boolean"},
      {R"({"separator": ".", "build": 1, "maven": "m", "version": "v"})",
       "error: missing field `stable`"},
      {R"({"separator": ".", "build": 1, "version": "v", "stable": true})",
       "error: missing field `maven`"},
      {R"({"separator": ".", "build": 1, "maven": "m", "version": "v", "version": "v", "stable": true})",
       "error: duplicate field `version`"},
  });
  // Quilt's entries have no `stable`; one given is skipped.
  testing::expect_rewritten<QuiltLoader>({
      {R"({"separator": ".", "build": 1, "maven": "m", "version": "v", "stable": true})",
       R"({"separator":".","build":1,"maven":"m","version":"v"})"},
  });
}

TEST(LoaderListRecords, Lists) {
  // White space around the list is accepted, and an empty list is a success, not an error.
  auto empty = parse_fabric_loaders(" [ ]\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->empty());
  // One bad entry fails the whole list: the first element of the third body is valid, yet nothing
  // is returned. Text after the closing bracket is refused as well, even if it is valid JSON by
  // itself.
  const struct {
    std::string_view body;
    std::string_view message;
  } failures[] = {
      {R"({"version": "v", "stable": true})", "invalid type: map, expected a sequence"},
      {R"("1.20.1")", "invalid type: string \"1.20.1\", expected a sequence"},
      {R"([{"version": "a", "stable": true}, {"version": "b"}])", "missing field `stable`"},
      {R"([{"version": "a", "stable": true}] [])", "trailing characters"},
      {R"([{"version": "a", "stable": null}])", "invalid type: null, expected a boolean"},
      {"", "EOF while parsing a value"},
  };
  for (const auto& f : failures) {
    auto list = parse_game_versions(f.body);
    ASSERT_FALSE(list) << f.body;
    EXPECT_EQ(list.error().message, f.message) << f.body;
    // Each failure carries a position, including the one for an empty body.
    EXPECT_TRUE(list.error().has_position());
  }
  // Object and array entries may be mixed in one list, and a final line feed is not taken for
  // trailing characters.
  auto games =
      parse_game_versions("[{\"version\": \"1.20.1\", \"stable\": true}, [\"23w31a\", false]]\n");
  ASSERT_TRUE(games) << games.error().display();
  EXPECT_EQ(*games, (std::vector<GameVersionEntry>{{"1.20.1", true}, {"23w31a", false}}));
  auto quilt =
      parse_quilt_loaders(R"([{"separator": ".", "build": 3, "maven": "m", "version": "0.26.4"}])");
  ASSERT_TRUE(quilt) << quilt.error().display();
  EXPECT_EQ(quilt->at(0).version, "0.26.4");
}

TEST(LoaderListRecords, RealLists) {
  const auto folder = testing::samples_dir() / "fabric";
  auto old_loaders = parse_fabric_loaders(testing::read_file(folder / "v2-versions-loader.json"));
  ASSERT_TRUE(old_loaders) << old_loaders.error().display();
  // An older entry, where the version repeats separator and build number: "0.8.9", "+build." and
  // 203 make "0.8.9+build.203".
  EXPECT_EQ(old_loaders->front(),
            (FabricLoader{Separator::Build, 203, "net.fabricmc:fabric-loader:0.8.9+build.203",
                          "0.8.9+build.203", true}));
  auto loaders = parse_fabric_loaders(testing::read_file(folder / "meta-v2-versions-loader.json"));
  ASSERT_TRUE(loaders) << loaders.error().display();
  // In the newer form the separator is a dot and the build number is the last part of the version:
  // 3 in "0.19.3".
  EXPECT_EQ(loaders->front(),
            (FabricLoader{Separator::Dot, 3, "net.fabricmc:fabric-loader:0.19.3", "0.19.3", true}));
  auto games = parse_game_versions(testing::read_file(folder / "v2-versions-game.json"));
  ASSERT_TRUE(games) << games.error().display();
  EXPECT_EQ(games->front(), (GameVersionEntry{"20w27a", false}));
  // The mappings list is no loader list: its entries have no separator.
  auto mappings =
      parse_fabric_loaders(testing::read_file(folder / "meta-v2-versions-intermediary.json"));
  // A list of another kind is refused rather than read into half-filled records, because the
  // required fields are checked for each entry.
  ASSERT_FALSE(mappings);
  EXPECT_EQ(mappings.error().message, "missing field `separator`");
  // Quilt's entries are Fabric's without `stable`.
  EXPECT_TRUE(parse_quilt_loaders(testing::read_file(folder / "meta-v2-versions-loader.json")));
}

}  // namespace
}  // namespace tarnwick
