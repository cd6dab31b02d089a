/*
 * Checks how the game and JVM argument lists are read, written back and refused. An entry is
 * either a plain string or a conditional entry with rules and a value, and the value is again a
 * string or a list; the reader tries these forms in turn and reports one common error if none
 * fits. The tests cover the strict block, whose two lists are required, and the profile block,
 * where both may be absent.
 */
#include <gtest/gtest.h>

#include <string>

#include "minecraft/metadata/arguments.hpp"
#include "support/json_cases.hpp"
#include "util/json/document.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

// The outcome for any entry that fits neither form; the reason why the conditional form failed is
// not part of it.
constexpr std::string_view kElementMismatch = "error: data did not match any variant of untagged enum Element";

TEST(ArgumentRecords, FieldRules) {
  check_field_rules<Arguments>("Arguments", {{"game", R"(["--demo"])", Kind::Required},
                                             {"jvm", R"([{"rules": [], "value": "-cp"}])", Kind::Required}});
  // Errors name this type "Arguments" as well, so the text alone does not tell which of the two
  // blocks was read.
  check_field_rules<ProfileArguments>("Arguments", {{"game", R"(["--demo"])", Kind::Optional},
                                                    {"jvm", R"(["-cp"])", Kind::Optional}});
  // The value field carries its own error text: it is a choice between a string and a list, so a
  // wrong kind is reported as matching no variant.
  check_field_rules<Class>("Class",
                           {{"rules", R"([{"action": "allow"}])", Kind::Required},
                            {"value", R"(["a", "b"])", Kind::Required,
                             "data did not match any variant of untagged enum Value"}});
}

TEST(ArgumentRecords, WrittenForms) {
  // A conditional entry may also be an array of rules and value, and is written back as an object.
  // Unknown keys such as note are dropped, but unset features are written as null. A repeated
  // rules key, an error of its own elsewhere, is here just one more way for an entry not to match.
  testing::expect_rewritten<Arguments>({
      {R"({"game": [], "jvm": []})", R"({"game":[],"jvm":[]})"},
      {R"({"jvm": ["-cp", "${classpath}"], "game": ["--username", "${auth_player_name}"]})",
       R"({"game":["--username","${auth_player_name}"],"jvm":["-cp","${classpath}"]})"},
      {R"({"game": [], "jvm": [{"rules": [], "value": []}]})", R"({"game":[],"jvm":[{"rules":[],"value":[]}]})"},
      {R"({"game": [[[{"action": "allow"}], "--x"]], "jvm": []})",
       R"({"game":[{"rules":[{"action":"allow"}],"value":"--x"}],"jvm":[]})"},
      {R"({"game": [{"value": ["a", "b"], "rules": [{"action": "allow", "features": {"isDemoUser": true}}],)"
       R"( "note": 1}], "jvm": []})",
       R"({"game":[{"rules":[{"action":"allow","features":{"isDemoUser":true,"hasCustomResolution":null,)"
       R"("hasQuickPlaysSupport":null,"isQuickPlaySingleplayer":null,"isQuickPlayMultiplayer":null,)"
       R"("isQuickPlayRealms":null}}],"value":["a","b"]}],"jvm":[]})"},
      {R"({"game": ["tab\tone\u0001/slash"], "jvm": []})", R"({"game":["tab\tone\u0001/slash"],"jvm":[]})"},
      {R"([[], []])", R"({"game":[],"jvm":[]})"},
      // An entry that is neither a usable conditional entry nor a string.
      {R"({"game": [5], "jvm": []})", kElementMismatch},
      {R"({"game": [true], "jvm": []})", kElementMismatch},
      {R"({"game": [null], "jvm": []})", kElementMismatch},
      {R"({"game": [{"rules": []}], "jvm": []})", kElementMismatch},
      {R"({"game": [{"value": "x"}], "jvm": []})", kElementMismatch},
      {R"({"game": [{"rules": [], "value": 1}], "jvm": []})", kElementMismatch},
      {R"({"game": [{"rules": [], "value": ["a", 1]}], "jvm": []})", kElementMismatch},
      {R"({"game": [{"rules": [], "rules": [], "value": "x"}], "jvm": []})", kElementMismatch},
      {R"({"game": [{"rules": [{"action": "allow", "os": {"name": "macos"}}], "value": "x"}], "jvm": []})",
       kElementMismatch},
      {R"({"game": [[[], "x", 1]], "jvm": []})", kElementMismatch},
      {R"({"game": [[[]]], "jvm": []})", kElementMismatch},
      // Faults of the text itself keep their own message.
      {R"({"game": [{"rules": [] "value": "x"}], "jvm": []})", "error: expected `,` or `}`"},
      {R"({"game": ["abc)", "error: EOF while parsing a string"},
      // The block itself.
      {R"({"game": []})", "error: missing field `jvm`"},
      {R"({"jvm": []})", "error: missing field `game`"},
      {R"({"game": null, "jvm": []})", "error: invalid type: null, expected a sequence"},
      {R"([[]])", "error: invalid length 1, expected struct Arguments with 2 elements"},
  });
}

TEST(ArgumentRecords, MismatchPositionIsAfterTheEntry) {
  // The bad entry comes first and a valid one follows, so the position shows where reading
  // stopped.
  auto result = json::parse_document<Arguments>(R"({"game": [1, "a"], "jvm": []})");
  ASSERT_FALSE(result);
  // The display form adds line and column to the message; the table outcomes above leave them out.
  EXPECT_EQ(result.error().display(), "data did not match any variant of untagged enum Element at line 1 column 13");
}

// Compares typed values, since written text alone would not show which alternative was stored.
TEST(ArgumentRecords, EntriesKeepTheirAlternative) {
  auto arguments = json::parse_document<Arguments>(
      R"({"game": ["--demo", {"rules": [{"action": "allow"}], "value": "--width"}],)"
      R"( "jvm": [{"rules": [], "value": ["-a", "-b"]}]})");
  ASSERT_TRUE(arguments) << arguments.error().display();
  // The value "--width" must be held as a string and not as a list of one, while ["-a", "-b"] must
  // be held as a list. The rule has an action and nothing else set.
  const Arguments expected{
      {Element{"--demo"}, Element{Class{{Rule{RuleAction::Allow, std::nullopt, std::nullopt}}, Value{"--width"}}}},
      {Element{Class{{}, Value{std::vector<std::string>{"-a", "-b"}}}}},
  };
  EXPECT_EQ(*arguments, expected);
}

TEST(ArgumentRecords, ProfileArguments) {
  const Element demo{"--demo"};
  // A missing list and a null one both read as nullopt, whereas [] is a present, empty list. In
  // the array form null fills the place of an absent list.
  const std::vector<std::pair<std::string_view, ProfileArguments>> cases = {
      {R"({})", ProfileArguments{}},
      {R"({"game": null})", ProfileArguments{}},
      {R"({"game": ["--demo"]})", ProfileArguments{std::vector<Element>{demo}, std::nullopt}},
      {R"([null, []])", ProfileArguments{std::nullopt, std::vector<Element>{}}},
  };
  for (const auto& [input, expected] : cases) {
    auto read = json::parse_document<ProfileArguments>(input);
    ASSERT_TRUE(read) << input << ": " << read.error().display();
    EXPECT_EQ(*read, expected) << input;
  }
  // Optional lists do not make the array form shorter: both places are still needed. Entries are
  // checked as strictly as in the other block.
  testing::expect_read_outcome<ProfileArguments>({
      {R"([null])", "error: invalid length 1, expected struct Arguments with 2 elements"},
      {R"({"jvm": [7]})", kElementMismatch},
  });
}

// A buffered entry is nested deeply enough to use up the allowance; a skipped value is not.
TEST(ArgumentRecords, NestingAllowance) {
  // 200 levels, well above the limit, and balanced so that depth is the only possible fault.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  EXPECT_EQ(testing::read_outcome<Arguments>(R"({"game": [], "jvm": [], "extra": )" + deep + "}"), "ok");
  EXPECT_EQ(testing::read_outcome<Arguments>(R"({"game": [)" + deep + R"(], "jvm": []})"),
            "error: recursion limit exceeded");
  // 127 levels in all are read: the block, the list and 125 inside the entry.
  const auto nested = [](int levels) {
    // Builds a game list with one entry of the given depth; the block and the list add two levels
    // around it.
    return R"({"game": [)" + std::string(levels, '[') + std::string(levels, ']') + R"(], "jvm": []})";
  };
  // 125 levels plus 2 make 127. The mismatch error shows that the entry was read to its end before
  // being refused.
  EXPECT_EQ(testing::read_outcome<Arguments>(nested(125)), std::string(kElementMismatch));
  // One level more makes 128, and the limit is reported in place of the mismatch.
  EXPECT_EQ(testing::read_outcome<Arguments>(nested(126)), "error: recursion limit exceeded");
}

}  // namespace
}  // namespace tarnwick
