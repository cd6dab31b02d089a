/*
 * Checks, without starting a process, how a launch configuration and a version document become the
 * command line for Java and the game. The helpers write documents as JSON text and parse them with
 * the library's own parser, so a case covers reading as well as building. Most cases pass the
 * configuration and the document through a fresh placeholder table into the argument list, while
 * the class path, the table and the substitution have cases of their own. The platform is part of
 * the configuration, so one test can expect both Linux and Windows results.
 */
#include "minecraft/launch.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>

#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// A version document with the given extra members (a JSON object's inner text, each with a
// trailing comma) and libraries.
VersionMeta document(const std::string& members, const std::string& libraries = "",
                     const std::string& main_class = "net.Main") {
  // The pieces are joined as raw text without escaping, so each must already be valid JSON.
  // Neither "minecraftArguments" nor "arguments" is present unless `members` brings it, and a
  // document without both gets the built-in JVM defaults and no game arguments of its own.
  const std::string text = "{" + members +
                           R"("assetIndex": {"id": "17", "sha1": "", "size": 1, "url": "u"}, "assets": "17",
      "downloads": {"client": {"sha1": "", "size": 1, "url": "u"}, "server": {"sha1": "", "size": 1, "url": "u"}},
      "id": "1.20.1", "libraries": [)" +
                           libraries + R"(], "mainClass": ")" + main_class + R"(", "releaseTime": "", "time": "", "type": "release"})";
  auto meta = parse_version_meta(text);
  // Throws because gtest's fatal assertions need a function returning void; the exception fails
  // the test that passed the bad document.
  if (!meta) throw std::runtime_error(meta.error().message);
  return *meta;
}

// The platform is set rather than taken from the machine, so separators and rules give the same
// result wherever the tests run. The account has a uuid because an offline account without one
// gets a new one for each table, which exact comparisons could not expect.
GameConfig config_at(std::string game_dir = "/g") {
  GameConfig config;
  config.game_dir = game_dir;
  config.game_version = "1.20.1";
  config.authentication.value = OfflineAccount{"Steve", "uuid-1"};
  config.platform = Platform::linux();
  return config;
}

// Builds a new table at each call, so a test may change the configuration or the document between
// two calls and see the change in the second result.
std::vector<std::string> arguments_of(const GameConfig& config, const VersionMeta& meta) {
  return launch_arguments(config, meta, placeholder_table(config, meta));
}

// `artifact` is a whole JSON object, and `extra` lands right after the "downloads" object, so it
// has to begin with a comma, as in `, "skip_args": true`.
std::string library(const std::string& name, const std::string& artifact, const std::string& extra = "") {
  return R"({"name": ")" + name + R"(", "downloads": {"artifact": )" + artifact + "}" + extra + "}";
}

std::string artifact_at(const std::string& path) { return R"({"sha1": "", "size": 1, "url": "u", "path": ")" + path + R"("})"; }

TEST(LaunchArgumentsTest, LegacyDefaultsWithoutAnyArguments) {
  auto config = config_at();
  config.custom_java_args = {"-Dj=${version_name}"};
  config.custom_args = {"--c", "${auth_player_name}"};
  const auto meta = document("", library("a:b:c", artifact_at("a/b/c.jar")));
  // The order is heap, natives folder, class path, custom Java arguments, main class, custom game
  // arguments. The custom ones are substituted too: "-Dj=${version_name}" becomes "-Dj=1.20.1". In
  // the class path the client jar follows the libraries.
  EXPECT_THAT(arguments_of(config, meta),
              ElementsAre("-Xmx2G", "-Djava.library.path=/g/natives/1.20.1", "-cp",
                          "/g/libraries/a/b/c.jar:/g/versions/1.20.1/1.20.1.jar", "-Dj=1.20.1", "net.Main", "--c",
                          "Steve"));
}

TEST(LaunchArgumentsTest, LegacyGameArgumentsSplitAtEveryWhiteSpace) {
  const auto config = config_at();
  // Spaces, a tab, a line feed, U+00A0 and U+3000 separate; runs count once.
  const auto meta = document(
      R"("minecraftArguments": "  --username   ${auth_player_name}\t--unknown\n${nope} \u00a0${user_properties}\u3000--uuid ${auth_uuid}  ",)");
  const auto arguments = arguments_of(config, meta);
  // Guards the iterator arithmetic below. Heap, natives folder, "-cp", class path and main class
  // fill indexes 0 to 4, so the game's own arguments start at 5.
  ASSERT_GE(arguments.size(), 5u);
  // The text is split before placeholders are replaced: "${user_properties}" is a word of its own
  // whose value is empty, and it stays as an empty argument. Replacing first would leave only
  // white space there and lose it. The unknown "${nope}" passes through unchanged.
  EXPECT_THAT(std::vector(arguments.begin() + 5, arguments.end()),
              ElementsAre("--username", "Steve", "--unknown", "${nope}", "", "--uuid", "uuid-1"));
  EXPECT_EQ(arguments[4], "net.Main");
}

TEST(LaunchArgumentsTest, ModernEntriesInOrderWithTheirRules) {
  auto config = config_at();
  config.custom_java_args = {"-Dcustom"};
  config.custom_args = {"--quickPlayMultiplayer", "host:25565"};
  config.max_memory = MemorySize{Megabytes{4096}};
  // Holds both argument forms at once; "--legacy" is missing from the expected list because
  // "arguments" takes precedence over "minecraftArguments".
  const auto meta = document(R"(
      "minecraftArguments": "--legacy ignored",
      "arguments": {
        "jvm": [
          {"rules": [{"action": "allow", "os": {"name": "windows"}}], "value": "-Dwindows-only"},
          "-Dnatives=${natives_directory}",
          {"rules": [{"action": "allow", "os": {"name": "linux"}}], "value": ["-Dlinux-a", "-Dlinux-b"]},
          {"rules": [], "value": "-Dalways"},
          "-cp", "${classpath}"
        ],
        "game": [
          "--version", "${version_name}",
          {"rules": [], "value": "--demo"},
          "--twice", "${version_name}/${version_name}"
        ]
      },)",
                             "", "${version_name}");
  // A list value adds one argument per element, so the Linux entry gives two. An entry with empty
  // rules is kept among the JVM arguments ("-Dalways") but left out of the game arguments
  // ("--demo"). The document brings its own natives and class path entries, so the defaults are
  // not added. The main class is not substituted and keeps its "${version_name}".
  EXPECT_THAT(arguments_of(config, meta),
              ElementsAre("-Xmx4096M", "-Dnatives=/g/natives/1.20.1", "-Dlinux-a", "-Dlinux-b", "-Dalways", "-cp",
                          "/g/versions/1.20.1/1.20.1.jar", "-Dcustom", "${version_name}", "--version", "1.20.1",
                          "--twice", "1.20.1/1.20.1", "--quickPlayMultiplayer", "host:25565"));

  // On Windows the other conditional entry applies.
  config.platform = Platform::windows();
  const auto windows = arguments_of(config, meta);
  // Index 0 is the heap argument, so the document's entries begin at 1.
  EXPECT_THAT(std::vector(windows.begin() + 1, windows.begin() + 3),
              ElementsAre("-Dwindows-only", "-Dnatives=/g/natives/1.20.1"));
}

// The publisher's logging configuration reaches the JVM after the document's JVM entries.
TEST(LaunchArgumentsTest, LoggingConfigurationArgumentOfARealDocument) {
  auto meta = read_json_file<VersionMeta>(testing::samples_dir() / "version_meta/1.12.2.json");
  ASSERT_TRUE(meta) << meta.error().debug();
  ASSERT_TRUE(meta->logging);
  auto config = config_at();
  config.custom_java_args = {"-Dcustom"};
  // The natives folder below is named after the configured 1.20.1, although the document belongs
  // to another version.
  const auto arguments = arguments_of(config, *meta);
  ASSERT_GE(arguments.size(), 6u);
  // The class path is matched by a wildcard because it lists the real document's libraries, which
  // are not the subject here.
  EXPECT_THAT(std::vector(arguments.begin() + 1, arguments.begin() + 6),
              ElementsAre("-Djava.library.path=/g/natives/1.20.1", "-cp", ::testing::_,
                          "-Dlog4j.configurationFile=/g/assets/log_configs/client-1.12.xml", "-Dcustom"));

  // "${path}" alone is replaced, wherever it stands; the other placeholders are not.
  meta->logging->client.argument = "-Da=${path} -Db=${path} ${version_name}";
  // Only the last part of the file id is used: "../../x.xml" ends up as "x.xml" directly inside
  // log_configs, so an id can't lead out of that folder.
  meta->logging->client.file.id = "../../x.xml";
  EXPECT_EQ(arguments_of(config, *meta)[4],
            "-Da=/g/assets/log_configs/x.xml -Db=/g/assets/log_configs/x.xml ${version_name}");

  // Without a logging block nothing takes its place, and the custom argument moves up from index 5
  // to 4.
  meta->logging.reset();
  EXPECT_EQ(arguments_of(config, *meta)[4], "-Dcustom");
}

TEST(LaunchArgumentsTest, HeapArgument) {
  // The unit is passed on as given: 4096 megabytes stay "4096M" and are not turned into "4G". No
  // value means two gigabytes.
  const struct {
    std::optional<MemorySize> memory;
    std::string expected;
  } cases[] = {
      {std::nullopt, "-Xmx2G"},
      {MemorySize{Megabytes{4096}}, "-Xmx4096M"},
      {MemorySize{Gigabytes{3}}, "-Xmx3G"},
  };
  for (const auto& c : cases) {
    auto config = config_at();
    config.max_memory = c.memory;
    EXPECT_EQ(arguments_of(config, document("")).front(), c.expected);
  }
}

TEST(LaunchArgumentsTest, ClassPathTakesOnlyPlainArtifactsInsideTheLibraries) {
  const std::string no_path = R"({"sha1": "", "size": 1, "url": "u"})";
  // Each entry differs from a plain library in one respect, and the first one is repeated at the
  // end to show what happens to duplicates.
  const std::string libraries =
      library("kept:one:1", artifact_at("a/one.jar")) + "," +
      library("skipped:args:1", artifact_at("a/skipped.jar"), R"(, "skip_args": true)") + "," +
      library("with:natives:1", artifact_at("a/natives.jar"), R"(, "natives": {"linux": "natives-linux"})") + "," +
      R"({"name": "no:artifact:1", "downloads": {}},)" + R"({"name": "no:downloads:1"},)" +
      library("no:path:1", no_path) + "," +
      library("windows:only:1", artifact_at("a/windows.jar"),
              R"(, "rules": [{"action": "allow", "os": {"name": "windows"}}])") +
      "," + library("absolute:inside:1", artifact_at("/g/libraries/net/inside.jar")) + "," +
      library("absolute:outside:1", artifact_at("/home/user/evil.jar")) + "," +
      library("climbing:out:1", artifact_at("../../../evil2.jar")) + "," +
      library("kept:one:1", artifact_at("a/one.jar"));
  const auto meta = document("", libraries);
  auto config = config_at();
  // Entries with "skip_args", with natives, or without downloads, artifact or path add nothing,
  // and the Windows rule fails on Linux. An absolute path below the libraries folder stays as it
  // is; others are placed under it, so "/home/user/evil.jar" becomes
  // "/g/libraries/home/user/evil.jar" and "../../../evil2.jar" becomes "/g/libraries/evil2.jar".
  // The repeated library appears twice, so order and duplicates are preserved.
  EXPECT_EQ(launch_classpath(config, meta),
            "/g/libraries/a/one.jar:/g/libraries/net/inside.jar:/g/libraries/home/user/evil.jar:"
            "/g/libraries/evil2.jar:/g/libraries/a/one.jar:/g/versions/1.20.1/1.20.1.jar");

  config.platform = Platform::windows();
  // A version name replaces the game version in both the folder and the file name of the client
  // jar.
  config.version_name = "custom";
  EXPECT_EQ(launch_classpath(config, meta),
            "/g/libraries/a/one.jar;/g/libraries/a/windows.jar;/g/libraries/net/inside.jar;"
            "/g/libraries/home/user/evil.jar;/g/libraries/evil2.jar;/g/libraries/a/one.jar;"
            "/g/versions/custom/custom.jar");
}

TEST(LaunchArgumentsTest, PlaceholderTableOfAnOfflineAccount) {
  auto config = config_at();
  config.profile_dir = ProfileDir{"survival", "/data/profiles"};
  const auto table = placeholder_table(config, document(""));
  // The whole table is compared, so a key added to it fails this test until it is listed here. An
  // offline account has no xuid and its uuid stands in for it. The profile folder changes only
  // "game_directory"; assets, libraries and natives stay below the data folder.
  const PlaceholderTable expected{
      {"auth_player_name", "Steve"},
      {"auth_xuid", "uuid-1"},
      {"auth_uuid", "uuid-1"},
      {"auth_access_token", "token"},
      {"user_type", "mojang"},
      {"clientid", "00000000402b5328"},
      {"user_properties", ""},
      {"launcher_name", "tarnwick"},
      {"launcher_version", "1.1.2"},
      {"version_name", "1.20.1"},
      {"game_directory", "/data/profiles/survival"},
      {"assets_root", "/g/assets"},
      {"game_assets", "/g/assets/virtual/legacy"},
      {"assets_index_name", "17"},
      {"version_type", "release"},
      {"natives_directory", "/g/natives/1.20.1"},
      {"classpath", "/g/versions/1.20.1/1.20.1.jar"},
      {"library_directory", "/g/libraries"},
      {"classpath_separator", ":"},
  };
  EXPECT_EQ(table, expected);
}

TEST(LaunchArgumentsTest, GameAssetsNameTheFolderOfTheLegacyCopies) {
  auto config = config_at();
  config.profile_dir = ProfileDir{"survival", "/data/profiles"};
  // The virtual copies lie in the shared assets folder whatever the profile, while the resources
  // copies follow the game folder: the profile's if there is one, otherwise the data folder.
  EXPECT_EQ(placeholder_table(config, document(""), LegacyAssets::Virtual).at("game_assets"),
            "/g/assets/virtual/legacy");
  EXPECT_EQ(placeholder_table(config, document(""), LegacyAssets::Resources).at("game_assets"),
            "/data/profiles/survival/resources");
  config.profile_dir.reset();
  EXPECT_EQ(placeholder_table(config, document(""), LegacyAssets::Resources).at("game_assets"), "/g/resources");
}

TEST(LaunchArgumentsTest, PlaceholderTableOfAMicrosoftAccount) {
  auto config = config_at();
  // The xuid and uuid differ here, so mixing them up would show; the offline cases can't tell them
  // apart.
  config.authentication.value = MicrosoftAccount{"Alex", "xuid-9", "uuid-9", "secret-token"};
  const auto table = placeholder_table(config, document(""));
  EXPECT_EQ(table.at("auth_player_name"), "Alex");
  EXPECT_EQ(table.at("auth_xuid"), "xuid-9");
  EXPECT_EQ(table.at("auth_uuid"), "uuid-9");
  EXPECT_EQ(table.at("auth_access_token"), "secret-token");
  EXPECT_EQ(table.at("user_type"), "msa");
  EXPECT_EQ(table.at("game_directory"), "/g");
}

TEST(LaunchArgumentsTest, OfflineAccountWithoutUuidGetsAFreshVersion4UuidPerLaunch) {
  auto config = config_at();
  config.authentication.value = OfflineAccount{"Steve", std::nullopt};
  const auto meta = document("");
  const auto first = placeholder_table(config, meta);
  const auto second = placeholder_table(config, meta);
  // The third group must start with the version digit 4 and the fourth with 8, 9, a or b, the
  // variant bits of a random UUID. Only lower-case digits match.
  const std::regex form("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first.at("auth_uuid"), form)) << first.at("auth_uuid");
  EXPECT_EQ(first.at("auth_xuid"), first.at("auth_uuid"));
  // Each table draws its own uuid, so arguments of one launch that must agree have to come from
  // the same table.
  EXPECT_NE(first.at("auth_uuid"), second.at("auth_uuid"));
}

TEST(LaunchArgumentsTest, SubstitutionIsOnePassFromTheLeft) {
  // The first value is itself written as a placeholder for a key that exists, so a second pass
  // over the result would turn it into "U".
  const PlaceholderTable table{
      {"auth_player_name", "${auth_uuid}"},  // a value that looks like a placeholder
      {"auth_uuid", "U"},
      {"version_name", "1.20"},
      {"user_properties", ""},
  };
  // Unknown, empty and unclosed placeholders stay as text. The search goes on inside an unknown
  // one: in "${a${version_name}}" the inner part is replaced, giving "${a1.20}". In
  // "$${version_name}" the first dollar sign is plain text.
  const struct {
    std::string argument, expected;
  } cases[] = {
      {"${auth_player_name}", "${auth_uuid}"},
      {"--name=${auth_player_name}/${auth_uuid}", "--name=${auth_uuid}/U"},
      {"${version_name}${version_name}", "1.201.20"},
      {"${user_properties}", ""},
      {"${unknown}-${version_name}", "${unknown}-1.20"},
      {"${a${version_name}}", "${a1.20}"},
      {"$${version_name}", "$1.20"},
      {"${version_name", "${version_name"},
      {"}${}{", "}${}{"},
      {"plain", "plain"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(substitute_placeholders(table, c.argument), c.expected) << c.argument;
}

}  // namespace
}  // namespace tarnwick
