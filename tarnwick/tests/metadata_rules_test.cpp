/*
 * Checks the rules that decide whether a library or a JVM argument applies on a platform. The
 * first half fixes how rules are read from JSON and written back; the second half evaluates them.
 * A table of small rule lists is run through both evaluation functions for Windows and Linux, and
 * two real version files then confirm the outcome on full data. Helpers turn JSON into rules or
 * version data, and record a failure themselves if parsing goes wrong.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "minecraft/metadata/rules.hpp"
#include "minecraft/metadata/version_meta.hpp"
#include "support/json_cases.hpp"
#include "support/samples.hpp"
#include "util/json/document.hpp"

namespace tarnwick {
namespace {

using testing::check_field_rules;
using testing::Kind;

TEST(RuleRecords, FieldRules) {
  // The extra text is the error a null action gives, as in the table below; the usual message
  // about an invalid null type does not apply to this field.
  check_field_rules<Rule>("Rule", {{"action", R"("disallow")", Kind::Required, "expected value"},
                                   {"os", R"({"name": "osx"})", Kind::Optional},
                                   {"features", R"({"isDemoUser": true})", Kind::Optional}});
  check_field_rules<Os>("Os", {{"name", R"("windows")", Kind::Optional}, {"arch", R"("x86")", Kind::Optional}});
  // Each flag is optional, so false and absent are different states.
  check_field_rules<Features>("Features", {{"isDemoUser", "true", Kind::Optional},
                                           {"hasCustomResolution", "false", Kind::Optional},
                                           {"hasQuickPlaysSupport", "true", Kind::Optional},
                                           {"isQuickPlaySingleplayer", "true", Kind::Optional},
                                           {"isQuickPlayMultiplayer", "false", Kind::Optional},
                                           {"isQuickPlayRealms", "true", Kind::Optional}});
}

TEST(RuleRecords, WrittenForms) {
  // An `os` object drops its absent fields, but a `features` object writes all six, with null for
  // those not given. The regular expression under `version` is an unknown key and is lost on
  // writing. An action may also be an object with the action as its key and null as its value, so
  // `{"disallow": null}` reads as disallow. Action and system names must match in case.
  testing::expect_rewritten<Rule>({
      {R"({"action": "allow"})", R"({"action":"allow"})"},
      {R"({"action": "allow", "os": null, "features": null})", R"({"action":"allow"})"},
      {R"({"action": "allow", "os": {}})", R"({"action":"allow","os":{}})"},
      {R"({"action": "allow", "os": {"name": null, "arch": null}})", R"({"action":"allow","os":{}})"},
      {R"({"os": {"arch": "x86", "name": "osx", "version": "^10\\."}, "action": "disallow"})",
       R"({"action":"disallow","os":{"name":"osx","arch":"x86"}})"},
      {R"({"action": "allow", "features": {"isDemoUser": true}})",
       R"({"action":"allow","features":{"isDemoUser":true,"hasCustomResolution":null,)"
       R"("hasQuickPlaysSupport":null,"isQuickPlaySingleplayer":null,"isQuickPlayMultiplayer":null,)"
       R"("isQuickPlayRealms":null}})"},
      {R"(["allow", null, null])", R"({"action":"allow"})"},
      {R"({"action": "allow", "os": ["windows", "x86_64"]})",
       R"({"action":"allow","os":{"name":"windows","arch":"x86_64"}})"},
      {R"({"action": {"disallow": null}})", R"({"action":"disallow"})"},
      {R"({"action": "allow", "os": {"name": "linux-arm32"}})", R"({"action":"allow","os":{"name":"linux-arm32"}})"},
      {R"({"action": "allow", "os": {"name": "osx-arm64"}})", R"({"action":"allow","os":{"name":"osx-arm64"}})"},
      // Errors.
      {R"(["allow"])", "error: invalid length 1, expected struct Rule with 3 elements"},
      {R"({"action": "deny"})", "error: unknown variant `deny`, expected `allow` or `disallow`"},
      {R"({"action": "Allow"})", "error: unknown variant `Allow`, expected `allow` or `disallow`"},
      {R"({"action": {"allow": 1}})", "error: invalid type: integer `1`, expected unit"},
      {R"({"action": {}})", "error: expected value"},
      {R"({"action": null})", "error: expected value"},
      {R"({"action": "allow", "os": {"name": "macos"}})",
       "error: unknown variant `macos`, expected one of `linux`, `osx`, `osx-arm64`, `windows`, `linux-arm64`, "
       "`linux-arm32`"},
      {R"({"action": "allow", "os": {"name": "Windows"}})",
       "error: unknown variant `Windows`, expected one of `linux`, `osx`, `osx-arm64`, `windows`, `linux-arm64`, "
       "`linux-arm32`"},
      {R"({"action": "allow", "features": {"isDemoUser": 1}})", "error: invalid type: integer `1`, expected a boolean"},
      {R"({"action": "allow", "features": {"isDemoUser": "true"}})",
       "error: invalid type: string \"true\", expected a boolean"},
  });
}

// A rule list in JSON and what it answers on Windows and on Linux (both x86_64).
struct RulesCase {
  const char* rules;
  bool windows;
  bool linux;
};

// Parses a rule list for a test. EXPECT is used because ASSERT contains a plain return, which does
// not compile in a function that returns a value. After a bad parse the caller gets an empty list,
// which counts as allowed, so the recorded failure is what shows the problem.
std::vector<Rule> rules_of(const char* json) {
  auto rules = json::parse_document<std::vector<Rule>>(json);
  EXPECT_TRUE(rules) << json;
  return rules ? *rules : std::vector<Rule>{};
}

TEST(RulesAllow, Table) {
  // An empty list allows, but a list in which no rule fits refuses: an allow for Windows alone
  // gives false on Linux. Both os fields must fit when given, and an empty `os` fits everywhere.
  // Architecture is compared as exact text, so neither `X86_64` nor `amd64` fits `x86_64`. For
  // allow followed by disallow on Linux, Windows keeps the first answer, true, while on Linux the
  // second rule also fits and turns it to false.
  const std::vector<RulesCase> cases = {
      {R"([])", true, true},
      {R"([{"action": "allow"}])", true, true},
      {R"([{"action": "disallow"}])", false, false},
      {R"([{"action": "disallow"}, {"action": "allow"}])", true, true},
      {R"([{"action": "allow", "os": {"name": "windows"}}])", true, false},
      {R"([{"action": "allow", "os": {"name": "linux"}}])", false, true},
      {R"([{"action": "allow", "os": {"name": "osx"}}])", false, false},
      {R"([{"action": "allow", "os": {"name": "linux-arm64"}}])", false, false},
      {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "osx"}}])", true, true},
      {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "linux"}}])", true, false},
      {R"([{"action": "disallow", "os": {"name": "osx", "arch": "arm64"}}, {"action": "allow"}])", true, true},
      {R"([{"action": "allow", "os": {"arch": "x86"}}])", false, false},
      {R"([{"action": "allow", "os": {"arch": "x86_64"}}])", true, true},
      {R"([{"action": "allow", "os": {"name": "windows", "arch": "X86_64"}}])", false, false},
      {R"([{"action": "allow", "os": {"name": "windows", "arch": "amd64"}}])", false, false},
      {R"([{"action": "allow", "os": {}}])", true, true},
      {R"([{"action": "allow", "os": {"name": "osx"}}, {"action": "allow"}])", true, true},
      {R"([{"action": "allow", "features": {"isDemoUser": true}}])", true, true},
      // The last fitting rule decides (the three answers that differ from a first-stop scan).
      {R"([{"action": "allow"}, {"action": "disallow", "os": {"name": "windows"}}])", false, true},
      {R"([{"action": "disallow", "os": {"name": "windows"}}, {"action": "allow"}])", true, true},
      {R"([{"action": "disallow", "os": {"name": "osx"}}, {"action": "allow"}])", true, true},
      // More orders a first-stop scan answers wrongly.
      {R"([{"action": "allow", "os": {"name": "windows"}}, {"action": "disallow", "os": {"name": "windows"}}])",
       false, false},
      {R"([{"action": "allow", "os": {"name": "linux"}}, {"action": "disallow"}])", false, false},
      // Features are not evaluated: such a rule fits like one without them.
      {R"([{"action": "allow"}, {"action": "disallow", "features": {"isDemoUser": true}}])", false, false},
  };
  // Both functions must give the same answer for a given list. The JSON is added to the message
  // because a failure would otherwise not tell which row it came from.
  for (const auto& c : cases) {
    const auto rules = rules_of(c.rules);
    EXPECT_EQ(arguments_rules_allow(rules, Platform::windows()), c.windows) << "windows: " << c.rules;
    EXPECT_EQ(arguments_rules_allow(rules, Platform::linux()), c.linux) << "linux: " << c.rules;
    EXPECT_EQ(rules_allow(rules, Platform::windows()), c.windows) << "windows: " << c.rules;
    EXPECT_EQ(rules_allow(rules, Platform::linux()), c.linux) << "linux: " << c.rules;
  }
}

TEST(RulesAllow, NoListAllows) {
  EXPECT_TRUE(rules_allow(std::nullopt, Platform::windows()));
  EXPECT_TRUE(rules_allow(std::nullopt, Platform::linux()));
  // Without a platform argument the call still has to allow a missing list, whatever machine runs
  // the test.
  EXPECT_EQ(rules_allow(std::nullopt), true);
  // The expected value is taken from the host, so the test holds on Linux and elsewhere without a
  // fixed answer.
  EXPECT_EQ(rules_allow(rules_of(R"([{"action": "allow", "os": {"name": "linux"}}])")),
            Platform::host().os_name == "linux");
}

// Loads a version file from the samples folder. As with rules_of, a parse failure is recorded and
// a default-constructed VersionMeta is returned so the calling test can go on.
VersionMeta sample_meta(const char* name) {
  const auto text = testing::read_file(testing::samples_dir() / "version_meta" / name);
  auto meta = parse_version_meta(text);
  EXPECT_TRUE(meta) << meta.error().display();
  return meta ? *meta : VersionMeta{};
}

// Real library rules, among them `allow` followed by `disallow` for one system.
TEST(RulesAllow, RealLibraries) {
  const VersionMeta meta = sample_meta("1.8.9.json");
  // Collects names in file order. The comparisons below are therefore sensitive to order as well
  // as content.
  auto refused = [&](const Platform& platform) {
    std::vector<std::string> names;
    for (const auto& library : meta.libraries) {
      if (!rules_allow(library.rules, platform)) names.push_back(library.name);
    }
    return names;
  };
  // These entries are refused on both Windows and Linux.
  const std::vector<std::string> osx_only = {
      "org.lwjgl.lwjgl:lwjgl:2.9.2-nightly-20140822",
      "org.lwjgl.lwjgl:lwjgl_util:2.9.2-nightly-20140822",
      "org.lwjgl.lwjgl:lwjgl-platform:2.9.2-nightly-20140822",
  };
  EXPECT_EQ(refused(Platform::windows()), osx_only);
  std::vector<std::string> not_on_linux = osx_only;
  // The two added names are allowed on Windows and refused on Linux. They go at the end because
  // they come after the three others in the file.
  not_on_linux.insert(not_on_linux.end(), {"tv.twitch:twitch-platform:6.5", "tv.twitch:twitch-external-platform:4.5"});
  EXPECT_EQ(refused(Platform::linux()), not_on_linux);
}

// Real conditional JVM arguments.
TEST(RulesAllow, RealJvmArguments) {
  const VersionMeta meta = sample_meta("1.20.1.json");
  // Guards the `meta.arguments->jvm` access in the lambda, which would be undefined on an empty
  // optional.
  ASSERT_TRUE(meta.arguments);
  auto allowed_jvm = [&](const Platform& platform) {
    std::vector<Value> values;
    for (const auto& element : meta.arguments->jvm) {
      // A JVM element can hold something other than a Class. get_if then gives a null pointer, and
      // testing `entry` first keeps its rules from being read, so unconditional arguments are
      // skipped.
      if (const auto* entry = std::get_if<Class>(&element); entry && arguments_rules_allow(entry->rules, platform)) {
        values.push_back(entry->value);
      }
    }
    return values;
  };
  // Comparing the full list also proves that no other conditional argument slips through on
  // Windows.
  const std::vector<Value> windows_only = {
      Value{"-XX:HeapDumpPath=MojangTricksIntelDriversForPerformance_javaw.exe_minecraft.exe.heapdump"}};
  EXPECT_EQ(allowed_jvm(Platform::windows()), windows_only);
  // On Linux every conditional argument in this file has to be refused.
  EXPECT_TRUE(allowed_jvm(Platform::linux()).empty());
}

}  // namespace
}  // namespace tarnwick
