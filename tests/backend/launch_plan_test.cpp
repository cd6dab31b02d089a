/*
 * Checks how plan_launch turns a launch request into a plan of folders, versions, loader and heap
 * size, and when it refuses one. The tests start from the same valid request and change the fields
 * they are about. One of them carries the plan on into the game's configuration to compare the
 * folders, and the last two cover the helpers that cut versions and judge folder names.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "commands/game_setup.hpp"
#include "commands/launch_plan.hpp"

namespace vv::commands {
namespace {

using ::testing::ElementsAre;

// Accepted as it stands, so a refusal or a changed value in a test comes from the field that test
// has set.
Config request() {
  return Config{.title = "Survie",
                .profile = "survie",
                .version = "1.0",
                .username = "Steve",
                .ip = "10.0.0.5",
                .port = 25565,
                .direct_connect = true,
                .minecraft = {.version = "1.20.1",
                              .loader = {.type = "fabric", .version = "0.15.7"},
                              .exclude = {"options.txt", ""}},
                .game_dir = "/data",
                .memory = 4,
                .fullscreen = true,
                .after = "keep",
                .optional_mods = {{"a.jar", true}, {"b.jar", false}}};
}

TEST(PlanLaunch, DerivesEachValueOfTheRequestOnce) {
  auto plan = plan_launch(request());
  ASSERT_TRUE(plan) << plan.error().debug();
  EXPECT_EQ(plan->profile, "survie");
  EXPECT_EQ(plan->data_dir, "/data");
  EXPECT_EQ(plan->profiles_dir, "/data/profiles");
  EXPECT_EQ(plan->profile_dir, "/data/profiles/survie");
  EXPECT_EQ(plan->username, "Steve");
  EXPECT_EQ(plan->game_version, "1.20.1");
  EXPECT_EQ(plan->minor_version, 20);
  EXPECT_EQ(plan->loader.kind, LoaderKind::fabric);
  EXPECT_EQ(plan->loader.version, "0.15.7");
  // The empty entry is passed on and not dropped.
  EXPECT_THAT(plan->exclude, ElementsAre("options.txt", ""));
  // A memory of 4 becomes 4 x 512 = 2048 megabytes.
  EXPECT_EQ(plan->heap_megabytes, 2048u);
  EXPECT_TRUE(plan->direct_connect);
  EXPECT_EQ(plan->ip, "10.0.0.5");
  EXPECT_EQ(plan->port, 25565u);
  EXPECT_TRUE(plan->fullscreen);
  EXPECT_EQ(plan->after, AfterLaunch::keep);
  ASSERT_EQ(plan->optional_mods.size(), 2u);
  EXPECT_EQ(plan->optional_mods[1].file_name, "b.jar");
  // A mod that is switched off stays in the list with its flag.
  EXPECT_FALSE(plan->optional_mods[1].enabled);
}

// The synchronisation writes the plan's profile folder; the game must run in that same folder.
TEST(PlanLaunch, TheSynchronisedFolderIsTheGamesFolder) {
  const auto client = tarnwick::http::Client::create({});
  // The trailing slash and the step up through .. are spellings where two separate ways of joining
  // paths could differ.
  for (const char* game_dir : {"/data", "/data/", "/home/s/.vovivereVU/../x"}) {
    Config cfg = request();
    cfg.game_dir = game_dir;
    auto plan = plan_launch(std::move(cfg));
    ASSERT_TRUE(plan) << game_dir;
    EXPECT_EQ(tarnwick::working_dir(game_config_for(*plan, *client, {})), plan->profile_dir) << game_dir;
  }
}

TEST(PlanLaunch, TheBehaviourAfterLaunchAndTheLoaderAreComparedExactly) {
  // Any text other than the exact words, be it in capitals or with a space behind it, falls back
  // to keep.
  const std::pair<const char*, AfterLaunch> afters[] = {
      {"close", AfterLaunch::close}, {"minimize", AfterLaunch::minimize}, {"keep", AfterLaunch::keep},
      {"Close", AfterLaunch::keep},  {"MINIMIZE", AfterLaunch::keep},     {"close ", AfterLaunch::keep},
      {"", AfterLaunch::keep},
  };
  for (const auto& [text, after] : afters) {
    Config cfg = request();
    cfg.after = text;
    EXPECT_EQ(plan_launch(std::move(cfg))->after, after) << text;
  }
  const std::pair<const char*, LoaderKind> loaders[] = {
      {"fabric", LoaderKind::fabric}, {"quilt", LoaderKind::quilt}, {"forge", LoaderKind::forge},
      {"neoforge", LoaderKind::neoforge}, {"Fabric", LoaderKind::none}, {"fabric ", LoaderKind::none},
      {"", LoaderKind::none},
  };
  for (const auto& [type, kind] : loaders) {
    Config cfg = request();
    cfg.minecraft.loader.type = type;
    EXPECT_EQ(plan_launch(std::move(cfg))->loader.kind, kind) << type;
  }
}

TEST(PlanLaunch, TheMinorVersionIsTheSecondPieceWhenItReadsAsANumber) {
  // A leading plus or zero is accepted. 65536 is one more than 16 bits hold, and in ".." the
  // second piece is empty, so both give no number. The plan is still made without one.
  const std::pair<const char*, std::optional<std::uint16_t>> cases[] = {
      {"1.20", 20}, {"1.8.9", 8}, {"1.+19", 19}, {"1.020", 20}, {"1.", std::nullopt}, {"1.x", std::nullopt},
      {"1.-20", std::nullopt}, {"1.65536", std::nullopt}, {"..", std::nullopt},
  };
  for (const auto& [version, minor] : cases) {
    Config cfg = request();
    cfg.minecraft.version = version;
    EXPECT_EQ(plan_launch(std::move(cfg))->minor_version, minor) << version;
  }
}

// The first check that fails gives the refusal, before any other is looked at.
TEST(PlanLaunch, RefusesInTheOrderOfTheChecks) {
  // Three faults at once: mending them one after the other brings up the next refusal and so shows
  // the order.
  Config cfg = request();
  cfg.minecraft.version = "1";
  cfg.profile = "..";
  cfg.memory = 0;
  EXPECT_EQ(plan_launch(cfg).error().debug(), R"(General("Invalid minecraft version format"))");
  cfg.minecraft.version = "1.20";
  EXPECT_EQ(plan_launch(cfg).error().debug(), R"(General("Invalid profile name"))");
  cfg.profile = "survie";
  EXPECT_EQ(plan_launch(cfg).error().debug(), R"(General("Invalid memory size"))");
}

// There is one piece more than there are dots, so even an empty text gives one empty piece.
TEST(VersionPieces, CutAtEveryDotKeepingEmptyPieces) {
  EXPECT_THAT(version_pieces("1.20.1"), ElementsAre("1", "20", "1"));
  EXPECT_THAT(version_pieces("1."), ElementsAre("1", ""));
  EXPECT_THAT(version_pieces(".."), ElementsAre("", "", ""));
  EXPECT_THAT(version_pieces("1"), ElementsAre("1"));
  EXPECT_THAT(version_pieces(""), ElementsAre(""));
}

TEST(IsPlainFolderName, OneFolderInsideTheProfiles) {
  // A colon is refused only behind a single leading letter, as in a drive name: ab:c and 1:x pass,
  // C:x does not.
  for (const char* name : {"survie", "créatif", "a.b", "...", "ab:c", "1:x"}) EXPECT_TRUE(is_plain_folder_name(name)) << name;
  // The length of 3 is given because a plain literal would end at the zero byte and leave just
  // "a".
  for (const std::string& name : std::vector<std::string>{"", ".", "..", "a/b", "/abs", "a\\b", "..\\x", "C:x", "c:",
                                                         std::string("a\0b", 3)}) {
    EXPECT_FALSE(is_plain_folder_name(name)) << name;
  }
}

}  // namespace
}  // namespace vv::commands
