/*
 * Pins down the JSON reader and writer by exact text: which documents a record accepts, and the
 * wording, line and column of the error for those it refuses. The types at the top and their
 * schema specialisations give the reader required, optional and defaulted fields, enumerations,
 * maps, nested records and an untagged choice. The table cases mostly change one field of a valid
 * Sample through sample_with, and expect_cases compares the outcome of error_of with a text whose
 * column expand works out from the input. The last test covers the writer and reads its output
 * back.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "util/json/document.hpp"

namespace tarnwick::json {

// Records that exercise every field kind and value type of the machinery.
enum class Colour { Red, Green, Blue };
enum class Pair { Allow, Disallow };

struct Leaf {
  std::int64_t a = 0;
  std::optional<std::string> b;
  bool operator==(const Leaf&) const = default;
};

struct WithDefault {
  std::string component;
  std::int64_t major = 0;
  bool operator==(const WithDefault&) const = default;
};

struct Condition {
  std::vector<Pair> rules;
  std::string value;
  bool operator==(const Condition&) const = default;
};

// A value that is either a whole record or a bare string, with no tag in the JSON to say which.
// Condition comes first, and the order of the alternatives is the order the schema machinery sees.
struct Entry : std::variant<Condition, std::string> {
  using Alternatives = std::variant<Condition, std::string>;
  using Alternatives::Alternatives;
  // The inherited constructors take a single alternative. Copying or moving from the base variant
  // is not inherited, so building an Entry from a complete variant needs this constructor.
  Entry(Alternatives value) : Alternatives(std::move(value)) {}
};

// The integer members have different widths on purpose: the range errors name i64, u64, u32 or u16
// after the member's type, so changing a type here changes the expected texts.
struct Sample {
  std::string id;
  std::optional<std::int64_t> count;
  bool flag = false;
  std::vector<Leaf> leaves;
  std::map<std::string, std::uint16_t> sizes;
  Colour colour = Colour::Red;
  std::optional<Leaf> extra;
  std::vector<Entry> entries;
  std::uint32_t small = 0;
  std::uint64_t big = 0;
  bool operator==(const Sample&) const = default;
};

// The order of the variants is the order in which an "unknown variant" error lists them.
template <>
struct EnumSchema<Colour> {
  static constexpr std::array<EnumVariant<Colour>, 3> variants{{
      {"red", Colour::Red},
      {"green", Colour::Green},
      {"blue", Colour::Blue},
  }};
};
template <>
struct EnumSchema<Pair> {
  static constexpr std::array<EnumVariant<Pair>, 2> variants{{
      {"allow", Pair::Allow},
      {"disallow", Pair::Disallow},
  }};
};
template <>
struct RecordSchema<Leaf> {
  static constexpr std::string_view name = "Leaf";
  // Absent::Null concerns the writer: an empty `b` is written as null. Without it, as for `count`
  // in Sample, an empty optional is left out of the object.
  static constexpr auto fields = std::tuple{
      required("a", &Leaf::a),
      optional("b", &Leaf::b, Absent::Null),
  };
};
template <>
struct RecordSchema<WithDefault> {
  // The names in these schemas differ from the C++ type names, and errors quote the schema's:
  // "expected struct JavaVersion", not WithDefault.
  static constexpr std::string_view name = "JavaVersion";
  static constexpr auto fields = std::tuple{
      defaulted("component", &WithDefault::component, [] { return std::string("jre-legacy"); }),
      required("majorVersion", &WithDefault::major),
  };
};
template <>
struct RecordSchema<Condition> {
  static constexpr std::string_view name = "Class";
  static constexpr auto fields = std::tuple{
      required("rules", &Condition::rules),
      required("value", &Condition::value),
  };
};
template <>
struct UntaggedSchema<Entry> {
  static constexpr std::string_view name = "Element";
};
template <>
struct RecordSchema<Sample> {
  static constexpr std::string_view name = "Sample";
  // The order matters three times over: it is the order of elements when the record is given as an
  // array, the order in which missing fields are reported, and the order the writer uses.
  static constexpr auto fields = std::tuple{
      required("id", &Sample::id),
      optional("count", &Sample::count),
      defaulted("flag", &Sample::flag),
      required("leaves", &Sample::leaves),
      required("sizes", &Sample::sizes),
      required("colour", &Sample::colour),
      optional("extra", &Sample::extra, Absent::Null),
      required("entries", &Sample::entries),
      required("small", &Sample::small),
      required("big", &Sample::big),
  };
};

namespace {

// A complete Sample with one field replaced (or removed when `value` is empty).
std::string sample_with(const std::string& key, const std::string& value) {
  // Only the seven required fields are here. A key outside this list, such as "count" or
  // "unknown", is therefore appended as the last member, which is why several expected columns
  // refer to the closing brace right after the value.
  const std::vector<std::pair<std::string, std::string>> base{
      {"id", R"("x")"},     {"leaves", "[]"},  {"sizes", "{}"}, {"colour", R"("red")"},
      {"entries", "[]"},    {"small", "1"},    {"big", "2"},
  };
  std::string out = "{";
  bool replaced = false;
  for (const auto& [k, v] : base) {
    const bool is_key = k == key;
    replaced |= is_key;
    if (is_key && value.empty()) continue;
    // Tests the text so far rather than the index, so that dropping the first field, "id", leaves
    // no comma after the opening brace.
    if (out.size() > 1) out += ",";
    out += "\"" + k + "\":" + (is_key ? value : v);
  }
  // No separate comma check is needed: an unmatched key means all seven base fields have been
  // written. With both arguments empty nothing is appended and the plain valid document results.
  if (!replaced && !value.empty()) out += ",\"" + key + "\":" + value;
  return out + "}";
}

std::string error_of(std::string_view input) {
  auto result = parse_document<Sample>(input);
  if (result) return "ok";
  return result.error().display();
}

// Expected texts may name the column by a marker: "{after:T}" is the column just after the last
// occurrence of T in the input, "{at:T}" the column of its first byte (one marker per text).
std::string expand(const std::string& input, std::string expected) {
  // Once a marker has been replaced by its number, the second pass finds nothing to do. Texts
  // without a marker pass through unchanged.
  for (const std::string kind : {"after", "at"}) {
    const std::string open = "{" + kind + ":";
    if (const auto start = expected.find(open); start != std::string::npos) {
      // The last brace of the text closes the marker, so the token may hold braces itself:
      // "{after:}}" has the token "}".
      const auto close = expected.rfind('}');
      const std::string token = expected.substr(start + open.size(), close - start - open.size());
      const auto found = input.rfind(token);
      EXPECT_NE(found, std::string::npos) << token;
      const auto column = kind == "after" ? found + token.size() : found + 1;
      expected.replace(start, close + 1 - start, std::to_string(column));
    }
  }
  return expected;
}

struct Case {
  std::string input;
  std::string expected;
};

void expect_cases(const std::vector<Case>& cases) {
  for (const auto& c : cases) {
    EXPECT_EQ(error_of(c.input), expand(c.input, c.expected)) << "input: " << c.input;
  }
}

// Columns count bytes already taken, so empty input fails at column 0. A duplicate is reported as
// soon as its key has been read, before the value: in {"id":"x","id":"x"} the second key ends at
// column 14. An earlier null counts as an occurrence too, as the "count" case shows.
TEST(JsonRulesTest, DocumentLevel) {
  expect_cases({
      {"", "EOF while parsing a value at line 1 column 0"},
      {"   ", "EOF while parsing a value at line 1 column 3"},
      {"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
      {"{}", "missing field `id` at line 1 column 2"},
      {"[]", "invalid length 0, expected struct Sample with 10 elements at line 1 column 2"},
      {"5", "invalid type: integer `5`, expected struct Sample at line 1 column 1"},
      {"\"s\"", "invalid type: string \"s\", expected struct Sample at line 1 column 3"},
      {"null", "invalid type: null, expected struct Sample at line 1 column 4"},
      {"nul", "EOF while parsing a value at line 1 column 3"},
      {"nulx", "expected ident at line 1 column 4"},
      {sample_with("", "") + "\n  \r\n\t", "ok"},
      {sample_with("", "") + " {}", "trailing characters at line 1 column {at:{}}"},
      {sample_with("", "") + "x", "trailing characters at line 1 column {at:x}"},
      {"{\"id\":\"x\",\n\"id\":\"y\"}", "duplicate field `id` at line 2 column 4"},
      {"{\"count\":null,\"count\":1}", "duplicate field `count` at line 1 column {after:,\"count\"}"},
      {"{\"id\":\"x\",\"id\":\"x\"}", "duplicate field `id` at line 1 column 14"},
      {"{\"id\" \"x\"}", "expected `:` at line 1 column 7"},
      {"{\"id\":\"x\" \"y\"}", "expected `,` or `}` at line 1 column 11"},
      {"{\"id\":\"x\",}", "trailing comma at line 1 column 11"},
      {"{\"id\":\"x\"", "EOF while parsing an object at line 1 column 9"},
      {"{1:2}", "key must be a string at line 1 column 2"},
      {"{\"id\":", "EOF while parsing a value at line 1 column 6"},
      {"{\"id\":\"x", "EOF while parsing a string at line 1 column 8"},
  });
}

// The missing field is known only when the object ends, so the column is that of the closing
// brace. Null and absence are different things: "count" takes both, while "flag" may be left out
// but not set to null.
TEST(JsonRulesTest, MissingFieldsAreReportedInDeclarationOrderAfterTheBrace) {
  expect_cases({
      {sample_with("leaves", ""), "missing field `leaves` at line 1 column {after:}}"},
      {sample_with("big", ""), "missing field `big` at line 1 column {after:}}"},
      // Optional and defaulted fields may be absent; a required null is refused.
      {sample_with("id", "null"), "invalid type: null, expected a string at line 1 column {after:null}"},
      {sample_with("count", "null"), "ok"},
      {sample_with("flag", "null"), "invalid type: null, expected a boolean at line 1 column {after:null}"},
  });
}

// A number too large for its field but within 64 bits is an "invalid value: integer". One beyond
// 64 bits becomes a floating point number and fails as an "invalid type" instead, shown rounded:
// -9223372036854775809 appears as -9223372036854776000.0. "-0" is also a float, since no integer
// keeps its sign. Malformed numbers fail at the offending byte, for "1." the brace that follows.
TEST(JsonRulesTest, Integers) {
  expect_cases({
      {sample_with("count", "9223372036854775807"), "ok"},
      {sample_with("count", "-9223372036854775808"), "ok"},
      {sample_with("count", "9223372036854775808"),
       "invalid value: integer `9223372036854775808`, expected i64 at line 1 column {after:9223372036854775808}"},
      {sample_with("count", "-9223372036854775809"),
       "invalid type: floating point `-9223372036854776000.0`, expected i64 at line 1 column {after:-9223372036854775809}"},
      {sample_with("count", "1.0"), "invalid type: floating point `1.0`, expected i64 at line 1 column {after:1.0}"},
      {sample_with("count", "-0"), "invalid type: floating point `-0.0`, expected i64 at line 1 column {after:-0}"},
      {sample_with("count", "1.5e3"), "invalid type: floating point `1500.0`, expected i64 at line 1 column {after:1.5e3}"},
      {sample_with("count", "\"1\""), "invalid type: string \"1\", expected i64 at line 1 column {after:\"1\"}"},
      {sample_with("big", "18446744073709551615"), "ok"},
      {sample_with("big", "18446744073709551616"),
       "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 column {after:18446744073709551616}"},
      {sample_with("big", "-1"), "invalid value: integer `-1`, expected u64 at line 1 column {after:-1}"},
      {sample_with("small", "4294967296"), "invalid value: integer `4294967296`, expected u32 at line 1 column {after:4294967296}"},
      {sample_with("sizes", "{\"a\":65536}"), "invalid value: integer `65536`, expected u16 at line 1 column {after:65536}"},
      {sample_with("count", "1e400"), "number out of range at line 1 column {after:1e400}"},
      {sample_with("count", "01"), "invalid number at line 1 column {after:01}"},
      {sample_with("count", "1."), "invalid number at line 1 column {after:1.}}"},
      {sample_with("count", "1e"), "invalid number at line 1 column {after:1e}}"},
      {sample_with("count", "-"), "invalid number at line 1 column {after:-}}"},
      {sample_with("count", "true"), "invalid type: boolean `true`, expected i64 at line 1 column {after:true}"},
  });
}

// These texts appear inside error messages. Two to the 64th is 18446744073709551616, but 17 digits
// already identify the double, so the rest is filled with zeros. Whole numbers keep ".0" to stand
// apart from integers.
TEST(JsonRulesTest, FloatDisplayIsShortestAndNeverExponential) {
  EXPECT_EQ(format_float(1.0), "1.0");
  EXPECT_EQ(format_float(-0.0), "-0.0");
  EXPECT_EQ(format_float(1.5), "1.5");
  EXPECT_EQ(format_float(0.1), "0.1");
  EXPECT_EQ(format_float(1e-7), "0.0000001");
  EXPECT_EQ(format_float(std::ldexp(1.0, 64)), "18446744073709552000.0");
  EXPECT_EQ(format_float(123456.789), "123456.789");
  EXPECT_EQ(format_float(1e21), "1000000000000000000000.0");
}

// A variant may be a string or an object with that one key and a null value. An object with no key
// or a second one is refused. Any other kind of value fails on its first byte, so null is reported
// at its "n". Inside an untagged choice the enumeration's own message gives way to the general
// one.
TEST(JsonRulesTest, Enumerations) {
  expect_cases({
      {sample_with("colour", R"({"blue":null})"), "ok"},
      {sample_with("colour", R"({ "blue" : null })"), "ok"},
      {sample_with("colour", R"("Blue")"),
       "unknown variant `Blue`, expected one of `red`, `green`, `blue` at line 1 column {after:\"Blue\"}"},
      {sample_with("colour", R"({"blue":1})"), "invalid type: integer `1`, expected unit at line 1 column {after:\"blue\":1}"},
      {sample_with("colour", R"({"blue":null,"red":null})"), "expected value at line 1 column {after:\"blue\":null}"},
            {sample_with("colour", R"({})"), "expected value at line 1 column {after:{}}"},
      {sample_with("colour", R"({1:null})"), "invalid type: integer `1`, expected variant identifier at line 1 column {after:{1}"},
      {sample_with("colour", "1"), "expected value at line 1 column {after:\"colour\":1}"},
      {sample_with("colour", "null"), "expected value at line 1 column {after:\"colour\":n}"},
      {sample_with("entries", R"([{"rules":["deny"],"value":"v"}])"),
       "data did not match any variant of untagged enum Element at line 1 column {after:\"value\":\"v\"}]}"},
  });
  auto unclosed = parse_document<Colour>(R"({"blue":null)");
  ASSERT_FALSE(unclosed);
  EXPECT_EQ(unclosed.error().display(), "EOF while parsing an object at line 1 column 12");
  // Two variants are joined with "or".
  auto result = parse_document<Condition>(R"({"rules":["deny"],"value":""})");
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().display(),
            "unknown variant `deny`, expected `allow` or `disallow` at line 1 column 16");
}

TEST(JsonRulesTest, ArrayFormsAndDefaults) {
  // An array gives the fields by position, all ten in schema order, so nulls hold the places of
  // the empty optionals `count` and `extra`. The two leaves are arrays in turn.
  auto full = parse_document<Sample>(R"(["x",null,true,[[1,"b"],[2,null]],{"k":3},"blue",null,["s"],4,5])");
  ASSERT_TRUE(full) << full.error().display();
  EXPECT_EQ(full->leaves, (std::vector<Leaf>{{1, "b"}, {2, std::nullopt}}));
  EXPECT_EQ(full->colour, Colour::Blue);
  EXPECT_TRUE(full->flag);

  struct DefaultCase {
    std::string input;
    std::string expected;
  };
  // For "[]" the length reported is 1, not 0: the default fills the first place and the second,
  // required, is the one found missing. Sample starts with a required field and reports 0 for the
  // same input.
  const DefaultCase cases[] = {
      {"[]", "invalid length 1, expected struct JavaVersion with 2 elements at line 1 column 2"},
      {"{\"majorVersion\":8}", "ok jre-legacy 8"},
      {"[\"jre\",17]", "ok jre 17"},
      {"[\"jre\",17,]", "trailing comma at line 1 column 11"},
      {"[\"jre\",17,1]", "trailing characters at line 1 column 11"},
      {"[\"jre\",17", "EOF while parsing a list at line 1 column 9"},
      {"[\"jre\" 17]", "expected `,` or `]` at line 1 column 8"},
      {"{\"component\":null,\"majorVersion\":8}", "invalid type: null, expected a string at line 1 column 17"},
  };
  for (const auto& c : cases) {
    auto result = parse_document<WithDefault>(c.input);
    const std::string got = result ? "ok " + result->component + " " + std::to_string(result->major)
                                   : result.error().display();
    EXPECT_EQ(got, c.expected) << c.input;
  }
}

TEST(JsonRulesTest, MapsKeepTheLaterValueAndEscapedKeysMatch) {
  // Repeated keys are an error in a record but not in a map, where the last value, 2, stays.
  auto result = parse_document<Sample>(sample_with("sizes", R"({"a":1,"a":2,"b":3})"));
  ASSERT_TRUE(result) << result.error().display();
  EXPECT_EQ(result->sizes, (std::map<std::string, std::uint16_t>{{"a", 2}, {"b", 3}}));

  std::string escaped = sample_with("", "");
  escaped.replace(escaped.find("\"id\""), 4, R"("\u0069d")");
  auto with_escape = parse_document<Sample>(escaped);
  ASSERT_TRUE(with_escape) << with_escape.error().display();
  EXPECT_EQ(with_escape->id, "x");
}

// Bad UTF-8 is reported at the closing quote, once the whole string has been taken. Control
// characters and bad escapes are reported at the byte where they are met, and also in skipped
// values. Skipping has its own wording: "[1,]" gives "expected value" there, whereas the reader of
// a list says "trailing comma".
TEST(JsonRulesTest, Utf8IsCheckedOnlyInValuesThatAreRead) {
  expect_cases({
      {sample_with("id", "\"\xFF\""), "invalid unicode code point at line 1 column {after:\"\xFF\"}"},
      {sample_with("unknown", "\"\xFF\""), "ok"},
      {sample_with("unknown", "[\"\xFF\",{\"\xC0\":1}]"), "ok"},
      {sample_with("id", "\"\xC3\xA9\xF0\x9F\x98\x80\""), "ok"},
      {sample_with("id", "\"\xED\xA0\x80\""), "invalid unicode code point at line 1 column {after:\x80\"}"},
      {sample_with("id", R"("\ud83d\ude00")"), "ok"},
      {sample_with("id", R"("\ude00")"), "lone leading surrogate in hex escape at line 1 column {after:\\ude00}"},
      {sample_with("id", R"("\ud83dx")"), "unexpected end of hex escape at line 1 column {after:\\ud83dx}"},
      {sample_with("id", R"("\ud83d\u0041")"), "lone leading surrogate in hex escape at line 1 column {after:0041}"},
      {sample_with("id", R"("\q")"), "invalid escape at line 1 column {after:\\q}"},
      {sample_with("id", R"("\u12g4")"), "invalid escape at line 1 column {after:\\u12g4}"},
      {sample_with("id", "\"a\tb\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column {after:a\t}"},
      // Past the first eight bytes of a run, which are taken at once while they are ASCII.
      {sample_with("id", "\"abcdefghij\xFFklmnopqrstu\""), "invalid unicode code point at line 1 column {after:\xFFklmnopqrstu\"}"},
      {sample_with("id", "\"abcdefgh\xC3\xA9ijklmnopqrstuvwxyz\xC3\xA9\""), "ok"},
      {sample_with("id", "\"abcdefghij\\u00e9klmnopqrs\xED\xA0\x80tuvwxyzab\""), "invalid unicode code point at line 1 column {after:\x80tuvwxyzab\"}"},
      {sample_with("id", "\"abcdefghij\tb\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column {after:j\t}"},
      {sample_with("id", "\"abcdefghijklmnop\x7F\""), "ok"},
      {sample_with("unknown", "\"abcdefghij\x1F\""), "control character (\\u0000-\\u001F) found while parsing a string at line 1 column {after:j\x1F}"},
      // Values under undeclared keys are still checked for syntax.
      {sample_with("unknown", "[1,]"), "expected value at line 1 column {after:[1,]}"},
      {sample_with("unknown", "{\"a\" 1}"), "expected `:` at line 1 column {after:{\"a\" 1}"},
      {sample_with("unknown", "[1 2]"), "expected `,` or `]` at line 1 column {after:[1 2}"},
      {sample_with("unknown", "tru"), "expected ident at line 1 column {after:tru}}"},
      {sample_with("unknown", "\"\\x\""), "invalid escape at line 1 column {after:\\x}"},
  });
  // A byte-form string in a buffered value is checked even under an undeclared key.
  const std::string buffered = sample_with("entries", "[{\"rules\":[],\"value\":\"v\",\"z\":\"\xFF\"}]");
  // An untagged element is read whole before its alternatives are tried, so "z" is not skipped as
  // an undeclared key of a record would be.
  EXPECT_EQ(error_of(buffered), expand(buffered, "invalid unicode code point at line 1 column {after:\"\xFF\"}"));
}

std::string nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonRulesTest, NestingAllowance) {
  // Skipped values use no allowance, at any depth, without recursion.
  EXPECT_EQ(error_of(sample_with("unknown", nested(200))), "ok");
  EXPECT_EQ(error_of(sample_with("unknown", nested(1'000'000))), "ok");
  const std::string unclosed = sample_with("unknown", std::string(1'000'000, '['));
  // The million open brackets are passed without complaint, and the first fault is the brace
  // standing where a value should be.
  EXPECT_EQ(error_of(unclosed), expand(unclosed, "expected value at line 1 column {after:[}}"));
  // A buffered value uses it: the record is level 1, the list 2, the element 3 onwards.
  EXPECT_EQ(error_of(sample_with("entries", "[" + nested(125) + "]")),
            "data did not match any variant of untagged enum Element at line 1 column 310");
  // The text up to the list's opening bracket is 59 bytes. With 125 brackets the element reaches
  // level 127 and is read, failing only for fitting no alternative, at column 59 + 250 + 1 = 310.
  // The 126th bracket would be level 128 and is refused where it stands, at 59 + 126 = 185,
  // however many follow.
  EXPECT_EQ(error_of(sample_with("entries", "[" + nested(126) + "]")),
            "recursion limit exceeded at line 1 column 185");
  EXPECT_EQ(error_of(sample_with("entries", "[" + nested(200) + "]")),
            "recursion limit exceeded at line 1 column 185");
}

TEST(JsonRulesTest, UntaggedAlternativesInOrder) {
  // ["x"] is neither a Class (one element short) nor a text; the error stands after its comma.
  const std::string bad =
      sample_with("entries", R"(["plain",{"rules":["allow"],"value":"v","other":[1]},["x"], "tail"])");
  // The error comes after the separator and the space behind it have been passed, hence the token
  // ends in a space. For a last element the column is that of the list's closing bracket instead.
  EXPECT_EQ(error_of(bad),
            expand(bad, "data did not match any variant of untagged enum Element at line 1 column {after:[\"x\"], }"));

  // The third element is the array form of Condition, which an untagged choice accepts just as it
  // does the object form.
  auto ok = parse_document<Sample>(
      sample_with("entries", R"(["plain",{"rules":["allow"],"value":"v"},[["disallow"],"w"]])"));
  ASSERT_TRUE(ok) << ok.error().display();
  ASSERT_EQ(ok->entries.size(), 3u);
  EXPECT_EQ(std::get<std::string>(ok->entries[0]), "plain");
  EXPECT_EQ(std::get<Condition>(ok->entries[1]), (Condition{{Pair::Allow}, "v"}));
  EXPECT_EQ(std::get<Condition>(ok->entries[2]), (Condition{{Pair::Disallow}, "w"}));

  // A mismatch inside a list reports the position after the comma that follows it.
  auto mid = parse_document<std::vector<Entry>>("[1, \"a\"]");
  ASSERT_FALSE(mid);
  EXPECT_EQ(mid.error().display(), "data did not match any variant of untagged enum Element at line 1 column 4");
  // A repeated key inside a buffered record still fails that alternative.
  auto dup = parse_document<std::vector<Entry>>(R"([{"rules":[],"rules":[],"value":"v"}])");
  ASSERT_FALSE(dup);
  EXPECT_EQ(dup.error().display(), "data did not match any variant of untagged enum Element at line 1 column 37");
}

TEST(JsonWriterTest, CompactFormWithExactEscapes) {
  std::string out;
  write_string(out, std::string("a\tb\x01/\x7f\"\\\b\f\n\r\x1f\xC3\xA9", 15));
  EXPECT_EQ(out, "\"a\\tb\\u0001/\x7f\\\"\\\\\\b\\f\\n\\r\\u001f\xC3\xA9\"");

  Sample sample;
  sample.id = "x";
  sample.leaves = {{-3, std::nullopt}, {4, "b"}};
  sample.sizes = {{"k", 7}};
  sample.colour = Colour::Green;
  sample.entries = {Entry(std::string("p")), Entry(Condition{{Pair::Allow}, "v"})};
  // The largest values of both unsigned types, to show that they are not written as negative
  // numbers.
  sample.small = 4294967295u;
  sample.big = 18446744073709551615ull;
  out.clear();
  write_document(out, sample);
  // "count" is missing because it is an empty plain optional, while "extra" and the first leaf's
  // "b" appear as null. "flag" is written although it holds its default.
  EXPECT_EQ(out,
            R"({"id":"x","flag":false,"leaves":[{"a":-3,"b":null},{"a":4,"b":"b"}],"sizes":{"k":7},)"
            R"("colour":"green","extra":null,"entries":["p",{"rules":["allow"],"value":"v"}],)"
            R"("small":4294967295,"big":18446744073709551615})");
  auto back = parse_document<Sample>(out);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, sample);
}

}  // namespace
}  // namespace tarnwick::json
