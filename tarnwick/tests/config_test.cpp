/*
 * Checks what is derived from a `GameConfig`: version name, file paths, Java executable, working
 * folder, heap argument and user name. Each test starts from a small valid config, changes the
 * fields under test and compares the results as plain values; no path named here has to exist.
 * Names that try to climb out of their folder are included, since names and components become
 * parts of paths. The last test fills in nearly every field to see what a copy keeps, shares and
 * drops.
 */
#include "minecraft/config.hpp"

#include <gtest/gtest.h>

#if __has_include("minecraft/metadata/version_meta.hpp")
#include "minecraft/metadata/version_meta.hpp"
// Turns on the parts that need a concrete mod loader, whose `merge` takes and returns a
// `VersionMeta`. Where that header is absent, the other tests still build and run.
#define TARNWICK_HAVE_VERSION_META 1
#endif

namespace tarnwick {
namespace {

using std::filesystem::path;

// The smallest config the tests need: a game folder, a version and an offline account. The
// optional fields are left out, so each test sees the defaults until it sets one.
GameConfig base_config() {
  return GameConfig{
      .game_dir = "/data",
      .game_version = "1.21.1",
      .authentication = {AuthMethod::Offline{.username = "Steve", .uuid = std::nullopt}},
  };
}

TEST(GameConfigTest, VersionFilesWithoutLoader) {
  struct Case {
    std::optional<std::string> version_name;
    path folder;
    path jar;
    path document;
  };
  // The version name is used twice, as the folder and as the file's base name. In the last row the
  // ".." parts are dropped in both places and "etc/x" remains, so the jar ends up at
  // etc/x/etc/x.jar below the versions folder.
  const Case cases[] = {
      {std::nullopt, "/data/versions/1.21.1", "/data/versions/1.21.1/1.21.1.jar", "/data/versions/1.21.1/1.21.1.json"},
      {"fabric-1.21.1", "/data/versions/fabric-1.21.1", "/data/versions/fabric-1.21.1/fabric-1.21.1.jar",
       "/data/versions/fabric-1.21.1/fabric-1.21.1.json"},
      // A name never leads out of the versions folder.
      {"../../etc/x", "/data/versions/etc/x", "/data/versions/etc/x/etc/x.jar", "/data/versions/etc/x/etc/x.json"},
  };
  for (const auto& c : cases) {
    auto config = base_config();
    config.version_name = c.version_name;
    // The name itself comes back as given, ".." included; the paths below are where it is cleaned.
    EXPECT_EQ(resolve_version_name(config), c.version_name.value_or("1.21.1"));
    EXPECT_EQ(version_dir(config), c.folder);
    EXPECT_EQ(client_jar_path(config), c.jar);
    EXPECT_EQ(version_json_path(config), c.document);
  }
}

TEST(GameConfigTest, RuntimesFolderAndJavaExecutable) {
  auto config = base_config();
  config.platform = Platform::windows();
  EXPECT_EQ(runtimes_dir(config), path("/data/runtimes"));
  // An empty component adds no folder, so `bin` sits directly in the runtimes folder.
  EXPECT_EQ(java_executable_path(config, ""), path("/data/runtimes/bin/javaw"));
  EXPECT_EQ(java_executable_path(config, "java-runtime-delta"), path("/data/runtimes/java-runtime-delta/bin/javaw"));
  // A component from a document never leaves the runtimes folder.
  EXPECT_EQ(java_executable_path(config, "../../evil"), path("/data/runtimes/evil/bin/javaw"));

  // An explicit folder replaces the default as a whole; no "runtimes" is appended to it.
  config.runtime_dir = "/opt/rt";
  EXPECT_EQ(runtimes_dir(config), path("/opt/rt"));
  EXPECT_EQ(java_executable_path(config, "jre-legacy"), path("/opt/rt/jre-legacy/bin/javaw"));

  // Only the platform changes here, which switches the file name from `javaw` to `java`.
  config.platform = Platform::linux();
  EXPECT_EQ(java_executable_path(config, "jre-legacy"), path("/opt/rt/jre-legacy/bin/java"));
}

TEST(GameConfigTest, WorkingDirectory) {
  auto config = base_config();
  EXPECT_EQ(working_dir(config), path("/data"));
  // A profile moves the working folder to root plus name, while the versions stay under the game
  // folder, as the last check shows.
  config.profile_dir = ProfileDir{.name = "survival", .root = "/data/profiles"};
  EXPECT_EQ(working_dir(config), path("/data/profiles/survival"));
  EXPECT_EQ(version_dir(config), path("/data/versions/1.21.1"));
}

TEST(GameConfigTest, MaximumHeapArgument) {
  struct Case {
    std::optional<MemorySize> memory;
    std::string argument;
  };
  // Without a setting the argument is 2G. Otherwise number and unit are passed on without
  // conversion: 4096 megabytes stay "4096M" and do not become "4G". Zero is passed on too, and the
  // largest 64-bit number must come out with all its digits.
  const Case cases[] = {
      {std::nullopt, "-Xmx2G"},
      {MemorySize{MemorySize::Megabytes{4096}}, "-Xmx4096M"},
      {MemorySize{MemorySize::Gigabytes{4}}, "-Xmx4G"},
      {MemorySize{MemorySize::Megabytes{0}}, "-Xmx0M"},
      {MemorySize{MemorySize::Gigabytes{65535}}, "-Xmx65535G"},
      {MemorySize{MemorySize::Megabytes{18446744073709551615u}}, "-Xmx18446744073709551615M"},
  };
  for (const auto& c : cases) {
    auto config = base_config();
    config.max_memory = c.memory;
    EXPECT_EQ(max_memory_argument(config), c.argument);
  }
}

TEST(GameConfigTest, AccountUserName) {
  // The extra parentheses are needed because the preprocessor does not treat braces as grouping
  // and would split the macro's arguments at the inner comma.
  EXPECT_EQ((AuthMethod{AuthMethod::Offline{"Steve", std::nullopt}}).username(), "Steve");
  EXPECT_EQ((AuthMethod{AuthMethod::Microsoft{"Alex", "x", "u", "t"}}).username(), "Alex");
}

#ifdef TARNWICK_HAVE_VERSION_META

// A loader that reports whatever version it was built with, so a test can choose the text that
// goes into the version name.
class FixedVersionLoader : public ModLoader {
 public:
  explicit FixedVersionLoader(std::string version) : version_(std::move(version)) {}
  // Hands the metadata back unchanged; the tests here depend on the version alone.
  Result<VersionMeta> merge(const GameConfig&, VersionMeta meta, const Emitter*) const override { return meta; }
  std::string loader_version() const override { return version_; }

 private:
  std::string version_;
};

TEST(GameConfigTest, VersionNameAndVersionFolder) {
  struct Case {
    std::optional<std::string> version_name;
    std::optional<std::string> loader_version;
    std::string name;
  };
  // A version name that is set wins over the loader, even when it is empty. Otherwise the name is
  // the game version, a dash and the loader's version, taken literally: an empty one leaves
  // "1.21.1-", and spaces are kept.
  const Case cases[] = {
      {std::nullopt, "0.16.10", "1.21.1-0.16.10"},
      {"custom", "0.16.10", "custom"},
      {std::nullopt, std::nullopt, "1.21.1"},
      {"", "0.16.10", ""},
      {"fixed", std::nullopt, "fixed"},
      {std::nullopt, "", "1.21.1-"},
      {std::nullopt, " 1.0 ", "1.21.1- 1.0 "},
  };
  for (const auto& c : cases) {
    auto config = base_config();
    config.version_name = c.version_name;
    // No loader at all and a loader with an empty version are different cases: the first gives
    // "1.21.1", the second "1.21.1-".
    if (c.loader_version) config.loader = std::make_unique<FixedVersionLoader>(*c.loader_version);
    EXPECT_EQ(resolve_version_name(config), c.name);
  }

  // The name built from the loader has to reach the folder and both file names, not just
  // `resolve_version_name`.
  auto config = base_config();
  config.loader = std::make_unique<FixedVersionLoader>("0.16.10");
  EXPECT_EQ(version_dir(config), path("/data/versions/1.21.1-0.16.10"));
  EXPECT_EQ(client_jar_path(config), path("/data/versions/1.21.1-0.16.10/1.21.1-0.16.10.jar"));
  EXPECT_EQ(version_json_path(config), path("/data/versions/1.21.1-0.16.10/1.21.1-0.16.10.json"));
}

#endif

TEST(GameConfigTest, CopyWithoutLoaderSharesOnlyTheHttpClient) {
  // The client pointer below shares ownership of this int. When the last owner goes, the int is
  // freed and no `http::Client` destructor runs.
  auto owner = std::make_shared<int>(0);
  // The client is only compared, never used, so any object can stand for it.
  std::shared_ptr<http::Client> client(owner, reinterpret_cast<http::Client*>(owner.get()));

  // The values differ from the defaults where possible, so a field forgotten in the copy shows up
  // in a check below.
  GameConfig config{
      .game_dir = "/data",
      .game_version = "1.21.1",
      .custom_java_args = {"-Dx=1"},
      .custom_args = {"--fullscreen"},
      .authentication = {AuthMethod::Microsoft{"Alex", "xuid", "uuid", "token"}},
      .version_name = std::nullopt,
      .profile_dir = ProfileDir{.name = "survival", .root = "/data/profiles"},
      .runtime_dir = "/rt",
      .max_memory = MemorySize{MemorySize::Megabytes{1024}},
      .loader = nullptr,
      .http_client = client,
      .platform = Platform::windows(),
      .endpoints = Endpoints{.version_manifest_url = "http://127.0.0.1:1/manifest.json"},
  };

#ifdef TARNWICK_HAVE_VERSION_META
  // With a loader in place the original's name is "1.21.1-0.16.10", so the plain "1.21.1" expected
  // of the copy shows that the loader is gone.
  config.loader = std::make_unique<FixedVersionLoader>("0.16.10");
#endif
  auto copy = copy_without_loader(config);

  EXPECT_EQ(copy.loader, nullptr);
  EXPECT_EQ(resolve_version_name(copy), "1.21.1");
  // Compares addresses: the copy must use the same client object, not a second one.
  EXPECT_EQ(copy.http_client.get(), config.http_client.get());
  EXPECT_EQ(copy.game_dir, config.game_dir);
  EXPECT_EQ(copy.custom_java_args, config.custom_java_args);
  EXPECT_EQ(copy.custom_args, config.custom_args);
  EXPECT_EQ(std::get<AuthMethod::Microsoft>(copy.authentication.value).access_token, "token");
  EXPECT_EQ(copy.profile_dir->name, "survival");
  EXPECT_EQ(copy.runtime_dir, config.runtime_dir);
  EXPECT_EQ(max_memory_argument(copy), "-Xmx1024M");
  EXPECT_EQ(copy.platform, Platform::windows());
  EXPECT_EQ(copy.endpoints.version_manifest_url, "http://127.0.0.1:1/manifest.json");
  // This endpoint was not set above, so it must still equal the built-in default.
  EXPECT_EQ(copy.endpoints.fabric_meta_base, Endpoints{}.fabric_meta_base);

  // Changing the copy's list must leave the original's single entry alone, which shows that the
  // lists are separate.
  copy.custom_args.push_back("--demo");
  EXPECT_EQ(config.custom_args.size(), 1u);
}

}  // namespace
}  // namespace tarnwick
