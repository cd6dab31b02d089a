/*
 * Checks that parse_json reads text nested up to 512 levels and gives a fault for anything deeper,
 * with arrays and objects counted alike and brackets inside strings left out.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/base/json_text.hpp"

namespace vv {
namespace {

// arrays(2) gives [[]], and the count must not be negative.
std::string arrays(int levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonText, NestingUpToTheLimitIsRead) {
  struct Case {
    std::string name;
    std::string text;
    std::string outcome;  // "read" or the fault
  };
  const std::string brackets(600, '[');
  // An enclosing object adds a level: around arrays(511) it makes 512, and a second one makes 513.
  // An escaped quote keeps the string open, while a quote after an escaped backslash closes it.
  const std::vector<Case> cases{
      {"512 arrays", arrays(512), "read"},
      {"513 arrays", arrays(513), "nested deeper than 512 levels"},
      {"objects and arrays", R"({"a":)" + arrays(511) + "}", "read"},
      {"one object more", R"({"a":{"b":)" + arrays(511) + "}}", "nested deeper than 512 levels"},
      {"side by side, each within the limit", "[" + arrays(511) + "," + arrays(511) + "]", "read"},
      {"brackets in a string", R"({"a":")" + brackets + R"("})", "read"},
      {"brackets after an escaped quote", R"({"a":"\")" + brackets + R"("})", "read"},
      {"brackets after an escaped backslash", R"(["\\",)" + arrays(511) + "]", "read"},
      {"one level more after an escaped backslash", R"(["\\",)" + arrays(512) + "]", "nested deeper than 512 levels"},
      {"200,000 open brackets", std::string(200'000, '['), "nested deeper than 512 levels"},
      {"not JSON", "{\"a\":", "not JSON"},
  };
  for (const Case& c : cases) {
    const auto value = parse_json(c.text);
    EXPECT_EQ(value ? "read" : describe(value.error()), c.outcome) << c.name;
    if (value) {
      // The value must be the one the JSON library reads by itself.
      EXPECT_EQ(value->dump(), Json::parse(c.text).dump()) << c.name;
    }
  }
}

}  // namespace
}  // namespace vv
