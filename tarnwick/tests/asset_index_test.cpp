/*
 * Pins down how asset index JSON is parsed and written back, including the exact error texts. The
 * first two tests feed tables of fields and documents to shared helpers, while the last calls the
 * parse and serialize functions directly.
 */
#include <gtest/gtest.h>

#include <string>

#include "minecraft/metadata/asset_index.hpp"
#include "support/json_cases.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

TEST(AssetIndexDocument, FieldRules) {
  check_field_rules<AssetIndexFile>(
      "AssetIndex", {{"objects", R"({"icons/icon_16x16.png": {"hash": "bdf4", "size": 3665}})", Kind::Required},
                     {"virtual", "true", Kind::Optional},
                     {"map_to_resources", "false", Kind::Optional}});
  // The second name is "File", not the C++ type's name; the same word appears in the expected
  // errors of the next test.
  check_field_rules<AssetObject>("File", {{"hash", R"("bdf48ef6b5d0d23bbb02e17d04865216179f510a")", Kind::Required},
                                          {"size", "3665", Kind::Required}});
}

// Each pair holds an input and either its rewritten form or its error. A null optional field
// vanishes, while an explicit false is kept. A repeated key inside `objects` keeps the last value,
// but a repeated struct field is an error. Structs may also come as arrays, which must then have
// every element in field order. Sizes reach 18446744073709551615; one more is read as a floating
// point number and refused. Unknown fields such as `totalSize` are dropped.
TEST(AssetIndexDocument, WrittenForms) {
  testing::expect_rewritten<AssetIndexFile>({
      {R"({"objects": {}})", R"({"objects":{}})"},
      {R"({"objects": {}, "virtual": null, "map_to_resources": null})", R"({"objects":{}})"},
      {R"({"objects": {}, "virtual": false})", R"({"objects":{},"virtual":false})"},
      {R"({"map_to_resources": true, "virtual": true, "objects": {}})",
       R"({"objects":{},"virtual":true,"map_to_resources":true})"},
      {R"({"objects": {"a.ogg": {"hash": "11", "size": 1}, "a.ogg": {"hash": "22", "size": 2}}})",
       R"({"objects":{"a.ogg":{"hash":"22","size":2}}})"},
      {R"({"objects": {"": ["ab", 5]}})", R"({"objects":{"":{"hash":"ab","size":5}}})"},
      {R"({"objects": {"x": {"hash": "h", "size": 18446744073709551615}}})",
       R"({"objects":{"x":{"hash":"h","size":18446744073709551615}}})"},
      {R"({"objects": {"minecraft/sounds/\u00e9t\u00e9.ogg": {"hash": "h", "size": 0}}, "totalSize": 5})",
       "{\"objects\":{\"minecraft/sounds/\xC3\xA9t\xC3\xA9.ogg\":{\"hash\":\"h\",\"size\":0}}}"},
      {R"([{}, null, null])", R"({"objects":{}})"},
      // Errors.
      {R"([{}])", "error: invalid length 1, expected struct AssetIndex with 3 elements"},
      {R"({"objects": {"x": {"hash": "h", "size": -1}}})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"objects": {"x": {"hash": "h", "size": 1.5}}})", "error: invalid type: floating point `1.5`, expected u64"},
      {R"({"objects": {"x": {"hash": "h", "size": 18446744073709551616}}})",
       "error: invalid type: floating point `18446744073709552000.0`, expected u64"},
      {R"({"objects": {"x": 5}})", "error: invalid type: integer `5`, expected struct File"},
      {R"({"objects": {"x": ["h"]}})", "error: invalid length 1, expected struct File with 2 elements"},
      {R"({"objects": []})", "error: invalid type: sequence, expected a map"},
      {R"({"objects": {"x": {"size": 1}}})", "error: missing field `hash`"},
      {R"({"objects": {"x": {"hash": "h"}}})", "error: missing field `size`"},
      {R"({"objects": {}, "objects": {}})", "error: duplicate field `objects`"},
      {R"({"objects": {}, "virtual": "yes"})", "error: invalid type: string \"yes\", expected a boolean"},
      {R"("objects")", "error: invalid type: string \"objects\", expected struct AssetIndex"},
  });
}

TEST(AssetIndexDocument, EntryOperations) {
  // "b" comes before "a" here so that the output below shows keys being written in sorted order.
  const std::string text = R"({"objects": {"b": {"hash": "bb", "size": 2}, "a": {"hash": "aa", "size": 1}}, "virtual": true})";
  auto index = parse_asset_index_file(text);
  ASSERT_TRUE(index) << index.error().display();
  EXPECT_EQ(*index, (AssetIndexFile{{{"a", {"aa", 1}}, {"b", {"bb", 2}}}, true, std::nullopt}));
  // The initial "x" must survive, which shows that the serializer appends to the string instead of
  // replacing it.
  std::string out = "x";
  serialize_asset_index_file(*index, out);
  EXPECT_EQ(out, R"(x{"objects":{"a":{"hash":"aa","size":1},"b":{"hash":"bb","size":2}},"virtual":true})");

  // A second value after the document is refused. The column counts from 1 and names the first
  // extra character: the object ends at 15, a space follows, and the next brace is at 17.
  auto broken = parse_asset_index_file(R"({"objects": {}} {})");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().display(), "trailing characters at line 1 column 17");
}

}  // namespace
}  // namespace tarnwick
