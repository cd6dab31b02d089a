/*
 * Checks the step from a launch request to the configuration handed to the game engine. A Config
 * built by request_of goes through plan_launch to become a LaunchPlan, from which
 * extra_game_arguments derives the game's additional arguments and game_config_for the whole
 * configuration. The tests compare these results field by field and start no game. The last test
 * covers launch_environment, which combines the settings with the engine's default addresses.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <typeinfo>

#include "commands/game_setup.hpp"
#include "http/client.hpp"
#include "minecraft/loader/fabric.hpp"
#include "minecraft/loader/forge.hpp"
#include "minecraft/loader/neoforge.hpp"
#include "minecraft/loader/quilt.hpp"

namespace vv::commands {
namespace {

using ::testing::ElementsAre;
using Arguments = std::vector<std::string>;

Config request_of(std::string version, bool direct_connect, bool fullscreen) {
  Config cfg;
  cfg.profile = "survie";
  cfg.username = "Steve";
  cfg.ip = "10.0.0.5";
  cfg.port = 25565;
  cfg.direct_connect = direct_connect;
  cfg.fullscreen = fullscreen;
  cfg.minecraft.version = std::move(version);
  cfg.game_dir = "/data";
  cfg.memory = 4;
  return cfg;
}

LaunchPlan plan_of(Config cfg) {
  auto plan = plan_launch(std::move(cfg));
  // A refused plan throws with its reason, which GoogleTest reports as a failure of the test; a
  // helper that returns a value cannot use ASSERT.
  if (!plan) throw std::runtime_error(plan.error().debug());
  return std::move(*plan);
}

LaunchPlan request(std::string version, bool direct_connect, bool fullscreen) {
  return plan_of(request_of(std::move(version), direct_connect, fullscreen));
}

TEST(ExtraGameArguments, QuickPlayAbove19ElseTheLegacyServerArguments) {
  const Arguments quick = {"--quickPlayMultiplayer", "10.0.0.5:25565"};
  const Arguments legacy = {"--server", "10.0.0.5", "--port", "25565"};
  struct Case {
    const char* version;
    Arguments expected;
  };
  // The number after the first dot decides: 20 gives quick play, 19 the older arguments, and a
  // third part such as ".1" changes nothing. One leading plus and leading zeros are accepted, so
  // "1.+20" and "1.020" both read as 20. Text that is no such number, or one above 65535, falls
  // back to the older arguments without an error.
  const Case cases[] = {
      {"1.20", quick},     {"1.20.1", quick},  {"1.+20", quick},   {"1.020", quick},  {"1.65535", quick},
      {"1.19.4", legacy},  {"1.19", legacy},   {"1.8.9", legacy},  {"1.+19", legacy}, {"1.x", legacy},
      {"1.", legacy},      {"1.-20", legacy},  {"1.+", legacy},    {"1.65536", legacy}, {"1.2 0", legacy},
      {"1.١٢", legacy},    {"1.20a", legacy},  {"1.++20", legacy},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extra_game_arguments(request(c.version, true, false)), c.expected) << c.version;
  }
}

TEST(ExtraGameArguments, FullscreenComesLastAndStandsAlone) {
  struct Case {
    bool direct_connect, fullscreen;
    Arguments expected;
  };
  const Case cases[] = {
      {false, false, {}},
      {false, true, {"--fullscreen"}},
      {true, true, {"--quickPlayMultiplayer", "10.0.0.5:25565", "--fullscreen"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(extra_game_arguments(request("1.20", c.direct_connect, c.fullscreen)), c.expected);
  }
  // The port is changed on the finished plan, so this looks at the arguments alone and not at what
  // plan_launch accepts.
  LaunchPlan far_port = request("1.8.9", true, false);
  far_port.port = 70000;  // the arguments take the port as it stands
  EXPECT_THAT(extra_game_arguments(far_port), ElementsAre("--server", "10.0.0.5", "--port", "70000"));
}

TEST(GameConfigFor, FillsTheEnginesConfiguration) {
  LaunchEnvironment environment;
  environment.endpoints.version_manifest_url = "http://127.0.0.1:1/manifest.json";
  // Set explicitly, so that the configuration has to take the platform from the environment passed
  // in and not from the machine running the test.
  environment.platform = tarnwick::Platform::windows();
  auto client = tarnwick::http::Client::create({});
  const auto config = game_config_for(request("1.20.1", true, false), *client, environment);

  EXPECT_EQ(config.game_dir, "/data");
  EXPECT_EQ(config.game_version, "1.20.1");
  EXPECT_TRUE(config.custom_java_args.empty());
  EXPECT_THAT(config.custom_args, ElementsAre("--quickPlayMultiplayer", "10.0.0.5:25565"));
  const auto* offline = std::get_if<tarnwick::OfflineAccount>(&config.authentication.value);
  ASSERT_TRUE(offline);
  EXPECT_EQ(offline->username, "Steve");
  // An offline account carries only the name; no uuid is filled in at this stage.
  EXPECT_FALSE(offline->uuid);
  EXPECT_FALSE(config.version_name);
  ASSERT_TRUE(config.profile_dir);
  EXPECT_EQ(config.profile_dir->name, "survie");
  EXPECT_EQ(config.profile_dir->root, "/data/profiles");
  // The working directory is the profile's root and name joined, /data/profiles plus survie, while
  // game_dir stays at /data.
  EXPECT_EQ(tarnwick::working_dir(config), "/data/profiles/survie");
  EXPECT_FALSE(config.runtime_dir);
  // The request's memory of 4 has become a heap of 2048 megabytes.
  EXPECT_EQ(tarnwick::max_memory_argument(config), "-Xmx2048M");
  EXPECT_FALSE(config.loader);
  // The very client passed in is handed on, not a new one made for the engine.
  EXPECT_EQ(config.http_client, client);
  EXPECT_EQ(config.platform, tarnwick::Platform::windows());
  EXPECT_EQ(config.endpoints.version_manifest_url, "http://127.0.0.1:1/manifest.json");

  LaunchPlan no_memory = request("1.20.1", false, false);
  // Zero is passed on as it stands and does not drop the argument.
  no_memory.heap_megabytes = 0;
  EXPECT_EQ(tarnwick::max_memory_argument(game_config_for(no_memory, *client, environment)), "-Xmx0M");
}

TEST(GameConfigFor, TheLoaderTypeChoosesTheModLoaderExactly) {
  struct Case {
    const char* type;
    const std::type_info* loader;  // nullptr: no mod loader
  };
  // The type is matched letter for letter: another case or a space around the name selects
  // nothing. An unknown type is no error either, the plan still succeeds and the configuration
  // simply has no loader.
  const Case cases[] = {
      {"fabric", &typeid(tarnwick::Fabric)}, {"quilt", &typeid(tarnwick::Quilt)},
      {"forge", &typeid(tarnwick::Forge)},   {"neoforge", &typeid(tarnwick::NeoForge)},
      {"Fabric", nullptr},                   {" fabric", nullptr},
      {"fabric ", nullptr},                  {"", nullptr},
      {"liteloader", nullptr},
  };
  const auto client = tarnwick::http::Client::create({});
  for (const auto& c : cases) {
    Config cfg = request_of("1.20.1", false, false);
    cfg.minecraft.loader = {c.type, "0.15.7"};
    const auto config = game_config_for(plan_of(std::move(cfg)), *client, {});
    if (!c.loader) {
      EXPECT_FALSE(config.loader) << c.type;
      continue;
    }
    ASSERT_TRUE(config.loader) << c.type;
    const tarnwick::ModLoader& loader = *config.loader;
    // typeid on a reference to a polymorphic object gives the type of the actual loader, so each
    // name is checked against its own class and not just for a loader being present.
    EXPECT_EQ(typeid(loader), *c.loader) << c.type;
    EXPECT_EQ(config.loader->loader_version(), "0.15.7") << c.type;
  }
}

TEST(LaunchEnvironment, TakesTheSettingsAddressesAndKeepsTheEnginesForEmptyOnes) {
  Settings settings;
  // Three addresses are set and the rest of the settings stay as they are by default. The set ones
  // must arrive unchanged, including the slash at the end of the last.
  settings.launcher_url = "https://launcher.example.org/www";
  settings.version_manifest_url = "https://meta.example.org/manifest.json";
  settings.neoforge_maven = "https://maven.example.org/";
  const auto environment = launch_environment(settings);
  // A fresh Endpoints holds the engine's own addresses. An unset setting must leave these in
  // place, as copying it over would give the engine an empty address.
  const tarnwick::Endpoints defaults;
  EXPECT_EQ(environment.launcher_url, settings.launcher_url);
  EXPECT_EQ(environment.endpoints.version_manifest_url, settings.version_manifest_url);
  EXPECT_EQ(environment.endpoints.neoforge_maven_base, settings.neoforge_maven);
  EXPECT_EQ(environment.endpoints.java_runtime_list_url, defaults.java_runtime_list_url);
  EXPECT_EQ(environment.endpoints.fabric_meta_base, defaults.fabric_meta_base);
  EXPECT_EQ(environment.platform, tarnwick::Platform::host());
}

}  // namespace
}  // namespace vv::commands
