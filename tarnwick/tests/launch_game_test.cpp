#include "minecraft/launch.hpp"

#include <signal.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "support/download_fixture.hpp"
#include "support/java_fixture.hpp"
#include "support/samples.hpp"
#include "util/json_file.hpp"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::EventLog;

constexpr const char* kRuntime = "java-runtime-gamma";

// The helper library's path has to match the place where install() copies its jar, and the main
// class has to be one in the probe game's jar.
VersionMeta probe_document() {
  auto meta = parse_version_meta(R"({
    "arguments": {
      "jvm": ["-Djava.library.path=${natives_directory}", "-cp", "${classpath}"],
      "game": ["--username", "${auth_player_name}", "--uuid", "${auth_uuid}", "--gameDir", "${game_directory}",
               "--version", "${version_name}", {"rules": [], "value": "--demo"}]
    },
    "assetIndex": {"id": "5", "sha1": "", "size": 1, "url": "u"}, "assets": "5",
    "downloads": {"client": {"sha1": "", "size": 1, "url": "u"}, "server": {"sha1": "", "size": 1, "url": "u"}},
    "id": "1.20.1",
    "javaVersion": {"component": "java-runtime-gamma", "majorVersion": 17},
    "libraries": [{"name": "test:helper:1", "downloads": {"artifact":
        {"sha1": "", "size": 1, "url": "u", "path": "test/helper/1/helper-1.jar"}}}],
    "mainClass": "ProbeGame", "releaseTime": "", "time": "", "type": "release"})");
  if (!meta) throw std::runtime_error(meta.error().message);
  return *meta;
}

// Signal 0 delivers nothing and only checks that the process can be signalled. An ended child that
// has not been reaped still counts as existing, so false for a child also means it was reaped.
bool process_exists(pid_t pid) { return ::kill(pid, 0) == 0; }

// An installed version whose client is the probe game and whose runtime records its arguments.
class LaunchGameTest : public ::testing::Test {
 protected:
  // The folder and version are set before install(), which derives its paths from them.
  void SetUp() override {
    config.game_dir = dir.path() / "data";
    config.game_version = "1.20.1";
    config.authentication.value = OfflineAccount{"Steve", "0d5e7f21-0000-4000-8000-000000000001"};
    config.platform = Platform::linux();
    install(config);
  }

  // Takes the target as a parameter so that a test can fill a second data folder. The folders come
  // first because copy_file does not create them.
  void install(const GameConfig& target) {
    const auto libraries = target.game_dir / "libraries";
    fs::create_directories(libraries / "test/helper/1");
    fs::copy_file(testing::probe_helper_jar(), libraries / "test/helper/1/helper-1.jar",
                  fs::copy_options::overwrite_existing);
    fs::create_directories(version_dir(target));
    fs::copy_file(testing::probe_game_jar(), client_jar_path(target), fs::copy_options::overwrite_existing);
    fs::create_directories(target.game_dir / "natives" / target.game_version);
    fs::create_directories(record);
    testing::write_java_stand_in(java_executable_path(target, kRuntime), record);
    // If this fails during SetUp, gtest does not run the test body.
    ASSERT_TRUE(write_json_file(version_json_path(target), probe_document()));
  }

  // Puts the mode in front of the test's own Java arguments, which is where the expected lists
  // have it. The insertion changes `config` itself, so a second call in one test would pass two
  // modes.
  Result<GameProcess> launch(const std::string& mode, const Emitter* with = nullptr) {
    config.custom_java_args.insert(config.custom_java_args.begin(), "-Dprobe.mode=" + mode);
    return launch_game(config, with);
  }

  testing::TempDir dir;
  // Initialised from `dir`, so it must be declared after it.
  fs::path record = dir.path() / "record";
  GameConfig config;
  Emitter emitter;
};

TEST_F(LaunchGameTest, TheGameGetsItsExactArgumentsAndFolder) {
  // Quotes, spaces and "$HOME" would change if a shell handled the command line, and
  // "${auth_uuid}" would change if substituted values were scanned again.
  config.authentication.value = OfflineAccount{"Zoë \"Q\" 'x' ${auth_uuid} $HOME", "u-1"};
  config.profile_dir = ProfileDir{"survival world", dir.path() / "profiles"};
  config.custom_java_args = {"-Dprobe.exit=3"};
  config.custom_args = {"two words", "Grüße ☃", "", "--server=${version_name}"};
  config.max_memory = MemorySize{Megabytes{512}};
  EventLog<EmitterEvent::Console> console(emitter);

  auto game = launch("args", &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  auto code = game->wait();
  ASSERT_TRUE(code) << code.error().debug();
  EXPECT_EQ(*code, 3);

  const auto data = config.game_dir.string();
  const auto profile = dir.path() / "profiles" / "survival world";
  // The name arrives untouched while "${version_name}" in the custom argument became 1.20.1. "two
  // words" stays one argument and the empty one is not dropped.
  EXPECT_THAT(testing::recorded_arguments(record),
              ElementsAre("-Xmx512M", "-Djava.library.path=" + data + "/natives/1.20.1", "-cp",
                          data + "/libraries/test/helper/1/helper-1.jar:" + data + "/versions/1.20.1/1.20.1.jar",
                          "-Dprobe.mode=args", "-Dprobe.exit=3", "ProbeGame", "--username",
                          "Zoë \"Q\" 'x' ${auth_uuid} $HOME", "--uuid", "u-1", "--gameDir", profile.string(),
                          "--version", "1.20.1", "two words", "Grüße ☃", "", "--server=1.20.1"));
  EXPECT_EQ(testing::recorded_working_dir(record), fs::canonical(profile));

  // The real Java ran the client jar's main class from the class path, in the profile folder.
  const auto lines = console.wait_for(13);
  // The thirteen lines awaited are twelve "arg:" lines, one for each argument after the main
  // class, and one "cwd:" line.
  std::vector<std::string> texts;
  for (const auto& line : lines) texts.push_back(line.line);
  EXPECT_THAT(texts, Contains("arg:--gameDir"));
  EXPECT_THAT(texts, Contains("arg:two words"));
  EXPECT_THAT(texts, Contains("cwd:" + profile.string()));
}

TEST_F(LaunchGameTest, ConsoleLinesArriveInOrderEvenAfterTheHandleIsDropped) {
  EventLog<EmitterEvent::Console> console(emitter);
  pid_t pid = 0;
  {
    // The handle dies at the end of this block, while the log outlives it, so lines that arrive
    // later must come from something that does not depend on the handle.
    auto game = launch("console", &emitter);
    ASSERT_TRUE(game) << game.error().debug();
    pid = game->pid();
  }
  const auto lines = console.wait_for(5);
  // An empty line is an event of its own. A byte that is not valid UTF-8 becomes U+FFFD, the three
  // bytes EF BF BD, and the rest of its line is kept.
  EXPECT_THAT(lines, ElementsAre(ConsoleLine{"first"}, ConsoleLine{"second"}, ConsoleLine{""},
                                 ConsoleLine{"bad \xEF\xBF\xBD byte"}, ConsoleLine{"last"}));
  // Reaped in the background once it ended.
  for (int i = 0; i < 500 && process_exists(pid); ++i) std::this_thread::sleep_for(10ms);
  // The loop above polls for up to 500 times 10 ms, about five seconds, and stops as soon as the
  // process is gone.
  EXPECT_FALSE(process_exists(pid));
}

TEST_F(LaunchGameTest, KillAndExitChecksThroughTheHandle) {
  EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch("sleep", &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  // Waiting for "ready" makes sure the game is really running before its state is asked for.
  EXPECT_THAT(console.wait_for(1), ElementsAre(ConsoleLine{"ready"}));
  auto running = game->try_wait();
  ASSERT_TRUE(running);
  // Success with an empty optional means still running; an error would mean the check itself
  // failed.
  EXPECT_EQ(*running, std::nullopt);
  ASSERT_TRUE(game->kill());
  // Death by a signal is reported the way shells do, as 128 plus its number: 128 + 9 = 137 for
  // SIGKILL.
  EXPECT_EQ(game->wait(), 128 + SIGKILL);
  auto ended = game->try_wait();
  ASSERT_TRUE(ended);
  // The exit code is remembered after wait() has collected it, so asking again gives the same
  // answer.
  EXPECT_EQ(*ended, std::optional<int>(128 + SIGKILL));
}

TEST_F(LaunchGameTest, ADroppedHandleLeavesTheGameRunning) {
  pid_t pid = 0;
  {
    auto game = launch("sleep");
    ASSERT_TRUE(game) << game.error().debug();
    pid = game->pid();
  }
  // Gives a kill tied to dropping the handle time to take effect. The test ends the process itself
  // at the end, since nothing else would.
  std::this_thread::sleep_for(300ms);
  EXPECT_TRUE(process_exists(pid));
  // Without an emitter the output goes to /dev/null.
  std::error_code error;
  // Descriptor 1 is standard output. With the error code overload an unreadable link gives an
  // empty path and a failed comparison rather than an exception.
  EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/1", error), "/dev/null");
  ::kill(pid, SIGKILL);
}

TEST_F(LaunchGameTest, AGameThatWritesNothingEmitsNothing) {
  EventLog<EmitterEvent::Console> console(emitter);
  auto game = launch("silent", &emitter);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  // Absence can't be waited for, so late events get a short time to turn up after the exit.
  std::this_thread::sleep_for(200ms);
  EXPECT_TRUE(console.wait_for(0).empty());
}

TEST_F(LaunchGameTest, ARelativeDataFolderStillWorksFromTheGameFolder) {
  // The working folder belongs to the whole test process, so it is restored before the first
  // assertion; an early return would otherwise leave later tests in a folder that is about to go.
  const auto previous = fs::current_path();
  fs::current_path(dir.path());
  config.game_dir = "data";
  config.profile_dir = ProfileDir{"p", "profiles"};
  auto game = launch("silent");
  fs::current_path(previous);
  ASSERT_TRUE(game) << game.error().debug();
  EXPECT_EQ(game->wait(), 0);
  const auto arguments = testing::recorded_arguments(record);
  ASSERT_GE(arguments.size(), 4u);
  // The class path must be absolute: the game runs in the profile folder, where "data/libraries"
  // would name nothing.
  EXPECT_EQ(arguments[3], (dir.path() / "data/libraries/test/helper/1/helper-1.jar").string() + ":" +
                              (dir.path() / "data/versions/1.20.1/1.20.1.jar").string());
  EXPECT_EQ(testing::recorded_working_dir(record), fs::canonical(dir.path() / "profiles" / "p"));
}

TEST_F(LaunchGameTest, FailuresStartNothing) {
  config.profile_dir = ProfileDir{"new", dir.path() / "profiles"};
  const auto profile = dir.path() / "profiles" / "new";

  // No document exists under this name. The missing profile folder shows that the document is read
  // before the game folder is created.
  config.version_name = "missing";
  auto missing = launch_game(config, &emitter);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), TarnwickError::Kind::IO);
  EXPECT_FALSE(fs::exists(profile));

  config.version_name = "broken";
  fs::create_directories(version_dir(config));
  std::ofstream(version_json_path(config)) << "{\"id\": ";
  auto broken = launch_game(config, &emitter);
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().kind(), TarnwickError::Kind::Json);
  EXPECT_FALSE(fs::exists(profile));

  // No runtime: the game folder is made, then the start fails.
  config.version_name.reset();
  // The installed version is selected again, so only the runtime is lacking.
  fs::remove(java_executable_path(config, kRuntime));
  auto no_java = launch_game(config, &emitter);
  ASSERT_FALSE(no_java);
  EXPECT_EQ(no_java.error().kind(), TarnwickError::Kind::IO);
  ASSERT_NE(no_java.error().io_error(), nullptr);
  EXPECT_EQ(no_java.error().io_error()->code, std::errc::no_such_file_or_directory);
  EXPECT_TRUE(fs::is_directory(profile));

  // A file where the game folder should be.
  testing::write_java_stand_in(java_executable_path(config, kRuntime), record);
  config.profile_dir = ProfileDir{"file", dir.path() / "profiles"};
  // The parent folder exists from the previous step, and the runtime is back, so this file is the
  // only obstacle.
  std::ofstream(dir.path() / "profiles" / "file") << "x";
  auto blocked = launch_game(config, &emitter);
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().kind(), TarnwickError::Kind::IO);
  EXPECT_FALSE(fs::exists(record / "arguments"));
}

// A data folder whose path holds the class path separator would split the class path: an
// installed version there is not started.
TEST_F(LaunchGameTest, ADataFolderHoldingTheClassPathSeparatorIsRefused) {
  config.game_dir = dir.path() / "da:ta";
  // Everything is installed here, so the refusal can't come from a missing file.
  install(config);
  auto game = launch("silent");
  ASSERT_FALSE(game);
  EXPECT_EQ(game.error().display(),
            "The data folder " + (dir.path() / "da:ta").string() + " holds ':', which separates the game's class path");
  EXPECT_FALSE(fs::exists(record / "arguments"));
}

}  // namespace
}  // namespace tarnwick
