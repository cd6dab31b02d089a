/*
 * Checks how read_config turns the JSON of a launch request into a Config, and how heap_megabytes
 * turns a memory count into megabytes. page_request and array_request build the same request as an
 * object and as an array, and expected_config holds the value both must give. The rejection tests
 * start from a good request, alter it and compare the whole error text, which also fixes which of
 * several faults is reported first.
 */
#include <gtest/gtest.h>

#include <functional>

#include "lib/launch_request/config.hpp"
#include "lib/launch_request/heap_size.hpp"

namespace vv {
namespace {

// Replaces the first match only and returns the text unchanged when there is none, so a pattern
// that misses leaves a case with an unaltered request. The patterns are matched against dump(),
// which writes no blanks after colons.
std::string replace(std::string text, std::string_view from, std::string_view to) {
  const auto at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The object the server page sends, undeclared keys included.
Json page_request() {
  // Undeclared keys sit in every kind of record: video and news at the top, other in minecraft,
  // extra in the loader, default in an optional mod. The inner optionalMods entry has no enabled,
  // so reading it as an OptionalMod would fail.
  return Json::parse(R"({
    "title": "Survie", "profile": "survie", "version": "1.20.1", "username": "Steve",
    "ip": "play.example.org", "port": 25565, "directConnect": false,
    "minecraft": {"version": "1.20.1", "loader": {"type": "fabric", "version": "0.15.7", "extra": 1},
                  "exclude": ["options.txt", "saves/"], "optionalMods": [{"fileName": "x.jar"}],
                  "other": null},
    "gameDir": "/home/steve/.vovivereVU", "memory": 4, "fullscreen": true, "after": "keep",
    "optionalMods": [{"fileName": "a.jar", "enabled": true, "default": false},
                     {"fileName": "b.jar", "enabled": false}],
    "video": "https://example.org/v.mp4", "news": {"deep": [1, 2, 3]}
  })");
}

Config expected_config() {
  return Config{.title = "Survie",
                .profile = "survie",
                .version = "1.20.1",
                .username = "Steve",
                .ip = "play.example.org",
                .port = 25565,
                .direct_connect = false,
                .minecraft = {.version = "1.20.1",
                              .loader = {.type = "fabric", .version = "0.15.7"},
                              .exclude = {"options.txt", "saves/"}},
                .game_dir = "/home/steve/.vovivereVU",
                .memory = 4,
                .fullscreen = true,
                .after = "keep",
                .optional_mods = {{"a.jar", true}, {"b.jar", false}}};
}

// Compares field by field, so a field added to Config has to be added here too, or a wrong value
// in it goes unnoticed.
void expect_same(const Config& a, const Config& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_EQ(a.profile, b.profile);
  EXPECT_EQ(a.version, b.version);
  EXPECT_EQ(a.username, b.username);
  EXPECT_EQ(a.ip, b.ip);
  EXPECT_EQ(a.port, b.port);
  EXPECT_EQ(a.direct_connect, b.direct_connect);
  EXPECT_EQ(a.minecraft.version, b.minecraft.version);
  EXPECT_EQ(a.minecraft.loader.type, b.minecraft.loader.type);
  EXPECT_EQ(a.minecraft.loader.version, b.minecraft.loader.version);
  EXPECT_EQ(a.minecraft.exclude, b.minecraft.exclude);
  EXPECT_EQ(a.game_dir, b.game_dir);
  EXPECT_EQ(a.memory, b.memory);
  EXPECT_EQ(a.fullscreen, b.fullscreen);
  EXPECT_EQ(a.after, b.after);
  // Stops this helper before the loop would index past the end of the shorter list.
  ASSERT_EQ(a.optional_mods.size(), b.optional_mods.size());
  for (std::size_t i = 0; i < a.optional_mods.size(); ++i) {
    EXPECT_EQ(a.optional_mods[i].file_name, b.optional_mods[i].file_name);
    EXPECT_EQ(a.optional_mods[i].enabled, b.optional_mods[i].enabled);
  }
}

// The request in the array form, in declaration order, with its records as arrays too.
Json array_request() {
  // Thirteen elements, where position takes the place of the key: the eighth is the minecraft
  // record, the last the list of optional mods. The second optional mod is an object, which shows
  // that the two forms can be mixed inside one request.
  return Json::parse(R"(["Survie", "survie", "1.20.1", "Steve", "play.example.org", 25565, false,
    ["1.20.1", ["fabric", "0.15.7"], ["options.txt", "saves/"]],
    "/home/steve/.vovivereVU", 4, true, "keep", [["a.jar", true], {"fileName": "b.jar", "enabled": false}]])");
}

TEST(LaunchRequest, ReadsThePageObjectIgnoringUndeclaredKeys) {
  auto config = read_config(page_request());
  ASSERT_TRUE(config) << config.error();
  expect_same(*config, expected_config());
}

TEST(LaunchRequest, ReadsTheArrayFormLikeTheObject) {
  auto config = read_config(array_request());
  ASSERT_TRUE(config) << config.error();
  expect_same(*config, expected_config());
}

TEST(LaunchRequest, RepeatedKeyInThePageTextKeepsItsLastOccurrence) {
  Json value = page_request();
  std::string text = value.dump();
  // Goes in as text because a Json object cannot hold a key twice. Position 1 is just behind the
  // opening brace, so the text begins with title 5 and the good title follows later; keeping the
  // first would give a type error.
  text.insert(1, R"("title": 5, )");  // an earlier, wrong occurrence
  auto config = read_config(Json::parse(text));
  ASSERT_TRUE(config) << config.error();
  EXPECT_EQ(config->title, "Survie");
}

// One alteration of a good request, with the exact error text it must lead to.
struct Case {
  std::string name;
  std::function<void(Json&)> change;
  std::string error;  // empty: accepted
};

TEST(LaunchRequest, AcceptsAndRejectsObjectValues) {
  // Numbers are held to their type here and not to a useful range: port is a u32, so 70000 and
  // 4294967295 pass while 4294967296 fails, and memory 0 passes as a u64. A number written with a
  // fraction or an exponent is refused even when its value is whole, as with 25565.0.
  const std::vector<Case> cases = {
      {"empty object", [](Json& v) { v = Json::object(); }, "missing field `title`"},
      {"no optionalMods", [](Json& v) { v.erase("optionalMods"); }, "missing field `optionalMods`"},
      {"no username (no account)", [](Json& v) { v.erase("username"); },
       "missing field `username`"},
      {"first missing in declaration order",
       [](Json& v) {
         // profile is erased last but declared before memory, so it is the one reported.
         v.erase("memory");
         v.erase("profile");
       },
       "missing field `profile`"},
      {"keys compared with case",
       [](Json& v) {
         // The value is copied before the erase. What remains is an undeclared key, so the field
         // counts as missing.
         v["Title"] = v["title"];
         v.erase("title");
       },
       "missing field `title`"},
      {"gamedir is not gameDir",
       [](Json& v) {
         v["gamedir"] = v["gameDir"];
         v.erase("gameDir");
       },
       "missing field `gameDir`"},
      {"port above 65535", [](Json& v) { v["port"] = 70000; }, ""},
      {"port at the top of u32", [](Json& v) { v["port"] = 4294967295u; }, ""},
      {"port negative", [](Json& v) { v["port"] = -1; },
       "invalid value: integer `-1`, expected u32"},
      {"port beyond u32", [](Json& v) { v["port"] = 4294967296u; },
       "invalid value: integer `4294967296`, expected u32"},
      {"port with a fraction",
       [](Json& v) { v = Json::parse(replace(v.dump(), "25565", "25565.0")); },
       "invalid type: floating point `25565.0`, expected u32"},
      {"port with an exponent",
       [](Json& v) { v = Json::parse(replace(v.dump(), "25565", "2.5e4")); },
       "invalid type: floating point `25000.0`, expected u32"},
      {"port as a string", [](Json& v) { v["port"] = "25565"; },
       "invalid type: string \"25565\", expected u32"},
      {"memory zero", [](Json& v) { v["memory"] = 0; }, ""},
      {"memory at the top of u64", [](Json& v) { v["memory"] = 18446744073709551615ull; }, ""},
      {"memory negative", [](Json& v) { v["memory"] = -4; },
       "invalid value: integer `-4`, expected u64"},
      {"memory beyond u64 is a float",
       [](Json& v) {
         // This is 2 to the 64th, one more than a u64 holds, so the parser keeps it as a double.
         // It has to go in as text, since no integer type here could carry it, and the error
         // prints the double's shortest digits padded with zeros.
         v = Json::parse(replace(v.dump(), "\"memory\":4", "\"memory\":18446744073709551616"));
       },
       "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"directConnect as string", [](Json& v) { v["directConnect"] = "true"; },
       "invalid type: string \"true\", expected a boolean"},
      {"directConnect as 1", [](Json& v) { v["directConnect"] = 1; },
       "invalid type: integer `1`, expected a boolean"},
      {"directConnect null", [](Json& v) { v["directConnect"] = nullptr; },
       "invalid type: null, expected a boolean"},
      {"empty lists and an empty prefix",
       [](Json& v) {
         // Neither list needs an element, and an empty exclude entry is still a text.
         v["optionalMods"] = Json::array();
         v["minecraft"]["exclude"] = Json::array({""});
       },
       ""},
      {"optionalMods null", [](Json& v) { v["optionalMods"] = nullptr; },
       "invalid type: null, expected a sequence"},
      {"optional mod not a record", [](Json& v) { v["optionalMods"][1] = 3; },
       "invalid type: integer `3`, expected struct OptionalMod"},
      {"optional mod enabled as 1", [](Json& v) { v["optionalMods"][1]["enabled"] = 1; },
       "invalid type: integer `1`, expected a boolean"},
      {"optional mod without fileName", [](Json& v) { v["optionalMods"][0].erase("fileName"); },
       "missing field `fileName`"},
      {"exclude element not a text", [](Json& v) { v["minecraft"]["exclude"][1] = false; },
       "invalid type: boolean `false`, expected a string"},
      {"minecraft as a text", [](Json& v) { v["minecraft"] = "1.20.1"; },
       "invalid type: string \"1.20.1\", expected struct MinecraftConfig"},
      {"loader null", [](Json& v) { v["minecraft"]["loader"] = nullptr; },
       "invalid type: null, expected struct LoaderConfig"},
      {"loader array too short",
       [](Json& v) { v["minecraft"]["loader"] = Json::array({"fabric"}); },
       "invalid length 1, expected struct LoaderConfig with 2 elements"},
      {"loader type with a capital and a blank",
       [](Json& v) { v["minecraft"]["loader"]["type"] = "Fabric "; }, ""},
      {"ip sorts before port",
       [](Json& v) {
         // Both values are wrong, and ip is reported although port was changed first.
         v["port"] = "x";
         v["ip"] = 5;
       },
       "invalid type: integer `5`, expected a string"},
      {"keys visited in byte order, not as written",
       [](Json& v) {
         // The page writes port ahead of after, yet after is reported, because "a" sorts before
         // "p". This is the case that tells byte order from written order.
         v["port"] = "x";
         v["after"] = 5;
       },
       "invalid type: integer `5`, expected a string"},
      {"type is read before version, written after it",
       [](Json& v) {
         // The same rule holds inside nested records: "type" sorts before "version", so the 2 is
         // reported and not the 1.
         v["minecraft"]["loader"] = Json::object({{"version", 1}, {"type", 2}});
       },
       "invalid type: integer `2`, expected a string"},
      {"wrong value before a missing key",
       [](Json& v) {
         // Keys that are present are all read before missing ones are looked for. So port's wrong
         // type is reported although title, the first declared field, is absent.
         v.erase("title");
         v["port"] = true;
       },
       "invalid type: boolean `true`, expected u32"},
      {"undeclared keys are not looked at",
       [](Json& v) {
         // One of these keys sorts before the declared ones and the other after them, and neither
         // value would fit a declared field.
         v["zzz"] = Json::array({nullptr, 1.5});
         v["A"] = -1;
       },
       ""},
      {"texts of any content",
       [](Json& v) {
         // Reading applies no rule about length or characters; the limit on user names belongs to
         // the launch itself.
         v["title"] = "";
         v["username"] = "é \u0001";
       },
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Built anew for each case, so no alteration carries over to the next.
    Json value = page_request();
    c.change(value);
    auto config = read_config(value);
    if (c.error.empty()) {
      EXPECT_TRUE(config) << config.error();
    } else {
      ASSERT_FALSE(config);
      EXPECT_EQ(config.error(), c.error);
    }
  }
}

TEST(LaunchRequest, RejectsArrayFormsAndOtherKinds) {
  Json twelve = array_request();
  // Drops optionalMods, the last field, which leaves 12 elements.
  twelve.erase(twelve.size() - 1);
  Json fourteen = array_request();
  // A surplus element is refused, unlike an undeclared key in an object, and with a different text
  // from an array that is too short.
  fourteen.push_back("surplus");
  // The array that begins with 1 is also too short, but elements are read in order, so the first
  // one's type is reported before the length is noticed.
  const std::vector<std::pair<Json, std::string>> cases = {
      {twelve, "invalid length 12, expected struct Config with 13 elements"},
      {fourteen, "invalid length 14, expected fewer elements in array"},
      {Json::parse(R"([1, "a", "b"])"), "invalid type: integer `1`, expected a string"},
      {Json::array(), "invalid length 0, expected struct Config with 13 elements"},
      {Json("cfg"), "invalid type: string \"cfg\", expected struct Config"},
      {Json(12), "invalid type: integer `12`, expected struct Config"},
      {Json(true), "invalid type: boolean `true`, expected struct Config"},
      {Json(nullptr), "invalid type: null, expected struct Config"},
  };
  for (const auto& [value, error] : cases) {
    SCOPED_TRACE(value.dump());
    auto config = read_config(value);
    ASSERT_FALSE(config);
    EXPECT_EQ(config.error(), error);
  }
}

TEST(HeapMegabytes, MultipliesBy512AndRefusesNoHeapAndWhatWouldOverflow) {
  // The division rounds down. 36028797018963967 times 512 is 18446744073709551104, which still
  // fits; one more gives exactly 2 to the 64th, which would wrap to 0.
  constexpr std::uint64_t kLargest = 18446744073709551615ull / 512;  // 36028797018963967
  const std::vector<std::pair<std::uint64_t, std::uint64_t>> accepted = {
      {1, 512}, {4, 2048}, {kLargest, kLargest * 512}};
  for (const auto& [memory, megabytes] : accepted) {
    auto heap = heap_megabytes(memory);
    ASSERT_TRUE(heap) << memory;
    EXPECT_EQ(*heap, megabytes);
  }
  // The vector type is written out because the literals differ in type and a bare braced list
  // could not be deduced. 0 is refused for giving no heap, the other two for overflowing.
  for (const std::uint64_t memory :
       std::vector<std::uint64_t>{0, kLargest + 1, 18446744073709551615ull}) {
    auto heap = heap_megabytes(memory);
    ASSERT_FALSE(heap) << memory;
    // debug() shows the kind of error along with its text.
    EXPECT_EQ(heap.error().debug(), R"(General("Invalid memory size"))");
  }
}

}  // namespace
}  // namespace vv
