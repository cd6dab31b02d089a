/*
 * Runs whole launches in this process against a loopback server that offers both the game's
 * downloads and the launcher's files, with a small Java game that sleeps or ends as told. Tests
 * call launch through run(), or through the command table with dispatch(), and then look at window
 * calls, exit codes, events and log records. Supervision goes on after launch has returned, so
 * tests wait for its effects with window_calls(), or give it a few periods before checking that
 * nothing happened. The launch, the supervision and the closing functions share the game slot,
 * which holds the running game.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <thread>

#include "commands/launch.hpp"
#include "lib/base/log.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/own_commands/own_commands.hpp"
#include "lib/tray/tray_tasks.hpp"
#include "support/download_fixture.hpp"
#include "support/lasting.hpp"
#include "support/launch_fixture.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"
#include "support/stand_in_game.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::RecordingLog;
using testing::runs;

// The exit code is appended to this text to form the whole record.
const std::string kCrashRecord = "Launcher closed with a different status code. Game might have crashed. Status code: ";

// Keeps the order of recording, so that the steps of a launch can be compared as a sequence. Some
// tests also call it in a loop to see how far a launch on another thread has come.
std::vector<std::string> command_records() {
  std::vector<std::string> messages;
  for (const auto& record : RecordingLog::get().records_for(log::kCommands)) messages.push_back(record.message);
  return messages;
}

// The folders are made first because opening a stream does not create them. The temporary stream
// is closed when the statement ends, so the content is on disk for the launch that follows.
void write_file(const fs::path& path, const std::string& content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// A whole launch against the loopback mirror and launcher server, with the probe game.
class LaunchTest : public ::testing::Test {
 public:
  LaunchTest() : game(server, dir.path()), launcher(server, "survie") {
    // The log is shared by the whole test program, so records of earlier tests have to go before
    // this one counts its own.
    RecordingLog::get().clear();
    Window::State shown;
    // Tests start with a visible window. This matters when a game is closed, because a visible
    // window then gets no further calls.
    shown.visible = true;
    window->set_state(shown);
    environment.launcher_url = launcher.base();
    environment.endpoints = game.endpoints();
    environment.platform = tarnwick::Platform::linux();
    environment.download_options = tarnwick::testing::quick_download_options();
    environment.supervision_period = kSupervisionPeriod;
    // Gives the synchronisation at least one file to fetch in every test.
    launcher.put("config/options.txt", "fov:90");
  }
  ~LaunchTest() override {
    // take() empties the slot, and the lock is released before the kill and the wait, so
    // supervision is not held up meanwhile. Waiting after the kill reaps the process. Tests may
    // therefore end with a sleeping game still in the slot.
    if (auto stored = slot->lock().take()) {
      (void)stored->process.kill();
      (void)stored->process.wait();
    }
  }

  Json request() const { return testing::launch_request(dir.path() / "data"); }
  // Where request() puts its profile, as long as a test changes neither gameDir nor profile.
  fs::path profile_dir() const { return dir.path() / "data" / "profiles" / "survie"; }

  // Calls launch directly, so an error keeps its kind and its display() text. A cfg that cannot be
  // read throws, as that is a mistake in the test and not the outcome of a launch. The environment
  // is used as it stands at the call, so tests adjust it first.
  AppResult<> run(const Json& cfg) {
    auto read = read_config(cfg);
    if (!read) throw std::runtime_error(read.error());
    return launch(*app, window, std::move(*read), *client, environment, *slot);
  }
  // The page's call through the command table.
  Answer dispatch(const Json& cfg) {
    // The box collects the answer, which is waited for up to 60 seconds. It is declared before the
    // table, so it is destroyed after it. Errors arrive here as the JSON the page would get.
    testing::AnswerBox box;
    CommandTable commands(*app, PermissionTable{}, {}, own_commands(*client, environment));
    commands.dispatch(box.call("launch", Json::object({{"cfg", cfg}})));
    auto answer = box.wait(60s);
    if (!answer) throw std::runtime_error("no answer");
    return *answer;
  }
  // Needs a game in the slot: the result of game() is used without a check.
  pid_t game_pid() { return slot->lock().game()->process.pid(); }
  // A few of the supervision's turns: long enough for it to have acted on what it saw.
  static void let_the_supervision_look() { std::this_thread::sleep_for(5 * kSupervisionPeriod); }
  // Short, so that five periods cost a test only 100 milliseconds.
  static constexpr std::chrono::milliseconds kSupervisionPeriod = 20ms;
  // The window's requests once `count` have been made (or after a few seconds).
  // Waits for the supervision's calls, generously: a loaded machine may take a while to end the game.
  std::vector<std::string> window_calls(std::size_t count) {
    // Gives up after 600 turns of 50 milliseconds, about 30 seconds, and returns what there is. A
    // missing call then shows up as a failed comparison and not as a hang, and surplus calls are
    // returned too.
    for (int i = 0; i < 600 && window->calls().size() < count; ++i) std::this_thread::sleep_for(50ms);
    return window->calls();
  }

  // server and dir come before game and launcher, which are built from them.
  tarnwick::testing::TestServer server;
  tarnwick::testing::TempDir dir;
  testing::GameMirror game;
  testing::LauncherServer launcher;
  std::shared_ptr<tarnwick::http::Client> client = tarnwick::testing::loopback_client();
  commands::LaunchEnvironment environment;
  // Supervision tasks may outlive the test: the application and the slot are never freed.
  testing::RecordingApp* app = testing::lasting<testing::RecordingApp>();
  commands::GameSlot* slot = testing::lasting<commands::GameSlot>();
  // Made from app, so it is declared after it. A test that replaces app must replace window as
  // well, or it goes on looking at the old recorder.
  std::shared_ptr<testing::RecordingWindow> window = app->recording_window("main");
};

TEST_F(LaunchTest, RefusesBadRequestValuesBeforeAnyRequest) {
  struct Case {
    const char* name;
    std::function<void(Json&)> change;
    const char* text;
  };
  const auto set = [](const char* key, Json value) {
    return [key, value](Json& cfg) { cfg[key] = value; };
  };
  // Switches the direct connection on as well, because the port's range is checked only then.
  const auto connect_to = [](std::int64_t port) {
    return [port](Json& cfg) {
      cfg["directConnect"] = true;
      cfg["port"] = port;
    };
  };
  // The profile cases cover the parent folder, both kinds of slash and a drive prefix; they are
  // refused here although the platform is Linux.
  const Case cases[] = {
      {"version 1", [](Json& cfg) { cfg["minecraft"]["version"] = "1"; }, "Invalid minecraft version format"},
      {"empty version", [](Json& cfg) { cfg["minecraft"]["version"] = ""; }, "Invalid minecraft version format"},
      {"profile ..", set("profile", ".."), "Invalid profile name"},
      {"profile a/b", set("profile", "a/b"), "Invalid profile name"},
      {"empty profile", set("profile", ""), "Invalid profile name"},
      {"profile ..\\x", set("profile", "..\\x"), "Invalid profile name"},
      {"profile C:x", set("profile", "C:x"), "Invalid profile name"},
      {"memory 0", set("memory", 0), "Invalid memory size"},
      {"port 70000 with a direct connection", connect_to(70000), "Invalid server port"},
      {"port 0 with a direct connection", connect_to(0), "Invalid server port"},
      {"port 65536 with a direct connection", connect_to(65536), "Invalid server port"},
      {"empty game folder", set("gameDir", ""), "Invalid game directory"},
      {"relative game folder", set("gameDir", "data"), "Invalid game directory"},
      {"user name of 1025 bytes", set("username", std::string(1025, 'a')), "Invalid user name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Lets the count of records below speak for this case alone.
    RecordingLog::get().clear();
    Json cfg = request();
    c.change(cfg);
    const Answer answer = dispatch(cfg);
    ASSERT_FALSE(answer);
    EXPECT_EQ(answer.error(), Json(c.text));
    // The memory record is written before the values are checked, so it is there even for a
    // refused launch. A second record would mean that the installation had begun.
    ASSERT_EQ(command_records().size(), 1u);
    EXPECT_TRUE(command_records()[0].starts_with("Preparing launch with memory: "));
  }
  // Checked once for all cases together: no request, no event, no game and no folder came of them.
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_THAT(app->events(), IsEmpty());
  EXPECT_FALSE(slot->lock().game());
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
  // An empty gameDir joined with the profile path would have created this folder below the working
  // directory.
  EXPECT_FALSE(fs::exists("profiles"));
}

// The limits themselves pass: the port range's ends with a direct connection, any port without
// one, a user name of 1024 bytes.
TEST_F(LaunchTest, AcceptsTheEdgesOfTheRequestLimits) {
  launcher.put("mods/base.jar", "base mod");
  const std::vector<std::function<void(Json&)>> changes = {
      [](Json& cfg) {
        cfg["directConnect"] = true;
        cfg["port"] = 65535;
        cfg["username"] = std::string(1024, 'a');
      },
      [](Json& cfg) {
        cfg["directConnect"] = true;
        cfg["port"] = 1;
      },
      [](Json& cfg) { cfg["port"] = 70000; },
  };
  for (const auto& change : changes) {
    // A fresh recorder for each round, so that window_calls(2) counts this launch's calls only.
    // The slot stays the same, so the next launch depends on this game having ended.
    app = testing::lasting<testing::RecordingApp>();
    window = app->recording_window("main");
    Json cfg = request();
    change(cfg);
    ASSERT_TRUE(run(cfg));
    EXPECT_THAT(window_calls(2), ElementsAre("show", "set_focus"));  // the game has ended
  }
}

TEST_F(LaunchTest, RefusesAMemoryCountWhoseMegabytesWouldOverflowBeforeAnyRequest) {
  Json cfg = request();
  // The smallest count refused for overflow: 36028797018963968 times 512 is 2 to the 64th, one
  // more than 64 bits hold.
  cfg["memory"] = 18446744073709551615ull / 512 + 1;
  const Answer answer = dispatch(cfg);
  ASSERT_FALSE(answer);
  EXPECT_EQ(answer.error(), Json("Invalid memory size"));
  EXPECT_THAT(server.requests(), IsEmpty());
  EXPECT_FALSE(slot->lock().game());
  EXPECT_FALSE(fs::exists(dir.path() / "data"));
}

TEST_F(LaunchTest, InstallsSynchronisesSwitchesModsStartsTheGameAndAnswersNull) {
  launcher.put("mods/base.jar", "base mod");
  // Listed by the launcher and switched off by the request at once: the synchronisation accepts
  // it, and it must still end up as off.jar.ignored.
  launcher.put("mods/off.jar", "off mod");
  // Not in the listing under either name, yet it must survive the synchronisation, because the
  // request names it as an optional mod.
  write_file(profile_dir() / "mods" / "extra.jar.ignored", "extra mod");  // switched on below
  write_file(profile_dir() / "mods" / "off.jar", "off mod");              // switched off below
  // Neither listed nor excluded, so the synchronisation deletes it, and it is absent from the
  // files compared below.
  write_file(profile_dir() / "stale.txt", "not listed");
  write_file(profile_dir() / "saves" / "world.dat", "kept");
  // Also unlisted and not excluded by the request, but the file stays.
  write_file(profile_dir() / "resources" / "sound" / "step.ogg", "an old version's asset copy");
  Json cfg = request();
  cfg["directConnect"] = true;
  cfg["fullscreen"] = true;
  // Protects the unlisted world.dat from being deleted.
  cfg["minecraft"]["exclude"] = Json::array({"saves/"});
  cfg["optionalMods"] = Json::parse(
      R"([{"fileName": "extra.jar", "enabled": true}, {"fileName": "off.jar", "enabled": false}])");

  const Answer answer = dispatch(cfg);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ(*answer, Json(nullptr));

  // The game's end (exit 0) shows and focuses the window; no crash.
  EXPECT_THAT(window_calls(2), ElementsAre("show", "set_focus"));
  const auto arguments = game.arguments();
  // Keeps the step back by three below from leaving the vector.
  ASSERT_GE(arguments.size(), 3u);
  EXPECT_THAT(std::vector(arguments.end() - 3, arguments.end()),
              ElementsAre("--quickPlayMultiplayer", "10.0.0.5:25565", "--fullscreen"));
  // The heap is the memory count times 512, so 2048 megabytes stand for a count of 4.
  EXPECT_THAT(arguments, Contains("-Xmx2048M"));
  EXPECT_THAT(arguments, Contains("Steve"));
  // The path is made canonical so that a symbolic link in the temporary folder's path does not
  // make equal folders differ.
  EXPECT_EQ(game.working_dir(), fs::canonical(profile_dir()));

  std::vector<std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(profile_dir())) {
    if (entry.is_regular_file()) files.push_back(fs::relative(entry.path(), profile_dir()).string());
  }
  // Directory iteration has no fixed order, so the names are sorted before they are compared in
  // sequence.
  std::sort(files.begin(), files.end());
  EXPECT_THAT(files, ElementsAre("config/options.txt", "mods/base.jar", "mods/extra.jar", "mods/off.jar.ignored",
                                 "resources/sound/step.ogg", "saves/world.dat"));

  std::set<std::string> kinds;
  for (const auto& event : app->events_named("progress")) {
    ASSERT_EQ(event.payload.size(), 4u);
    // The keys are taken by position because their order is part of what is checked; looking them
    // up by name would hide a change of order.
    const std::vector<std::string> keys = {event.payload.begin().key(), std::next(event.payload.begin()).key(),
                                           std::next(event.payload.begin(), 2).key(),
                                           std::next(event.payload.begin(), 3).key()};
    EXPECT_THAT(keys, ElementsAre("current", "total", "path", "fileType"));
    kinds.insert(event.payload["fileType"].get<std::string>());
  }
  EXPECT_THAT(kinds, Contains("Custom"));   // the synchronisation
  EXPECT_THAT(kinds, Contains("Library"));  // the install
  EXPECT_THAT(app->events_named("crash"), IsEmpty());
  EXPECT_THAT(app->exit_codes(), IsEmpty());
  // The whole sequence is compared, so a step that is added, dropped or moved fails here.
  EXPECT_THAT(command_records(),
              ElementsAre("Preparing launch with memory: 2048, username: Steve", "Installing/checking game",
                          "Synchronizing files", "Launching game", "Game launched"));
}

TEST_F(LaunchTest, CloseExitsWithOneWhileTheGameKeepsRunning) {
  game.put_game({"-Dprobe.mode=sleep"});
  Json cfg = request();
  cfg["after"] = "close";
  ASSERT_TRUE(run(cfg));
  // The recorder notes the requested code and does not end the process, which is why the test can
  // go on and look at the game.
  EXPECT_THAT(app->exit_codes(), ElementsAre(1));
  // Gives supervision time to act, without which the empty list of window calls below would prove
  // little.
  let_the_supervision_look();
  EXPECT_TRUE(runs(game_pid()));
  EXPECT_THAT(window->calls(), IsEmpty());
}

TEST_F(LaunchTest, MinimizeHidesThenTheGamesEndShowsAndFocuses) {
  Json cfg = request();
  cfg["after"] = "minimize";
  ASSERT_TRUE(run(cfg));
  // The launch makes the first call and the game's end the other two.
  EXPECT_THAT(window_calls(3), ElementsAre("hide", "show", "set_focus"));
  EXPECT_THAT(app->exit_codes(), IsEmpty());
}

TEST_F(LaunchTest, OtherAfterTextsDoNothing) {
  // The game has to keep running: its end would bring "show" and "set_focus" and spoil the empty
  // list.
  game.put_game({"-Dprobe.mode=sleep"});
  // The texts are matched with case, so "Close" and "MINIMIZE" count as unknown, just like an
  // empty text.
  for (const char* after : {"keep", "Close", "MINIMIZE", ""}) {
    Json cfg = request();
    cfg["after"] = after;
    ASSERT_TRUE(run(cfg)) << after;
    EXPECT_THAT(window->calls(), IsEmpty()) << after;
    EXPECT_THAT(app->exit_codes(), IsEmpty()) << after;
    // Without this the next round would be refused because a game is running. The same window is
    // checked again in that round, so closing a game under a visible window must make no window
    // calls.
    close_running_game(*app, *slot);
  }
}

TEST_F(LaunchTest, ACrashedGameGivesOneCrashEvent) {
  struct Case {
    const char* name;
    std::vector<std::string> jvm_options;
    std::function<void(LaunchTest&)> end;  // how the game ends, when it does not end by itself
    std::optional<int> crash_code;
  };
  // A game ended by a signal is reported as 128 plus the signal's number, so SIGKILL gives 137. A
  // null end means that the game stops by itself.
  const Case cases[] = {
      {"exit 1", {"-Dprobe.mode=silent", "-Dprobe.exit=1"}, nullptr, 1},
      {"killed by a signal", {"-Dprobe.mode=sleep"}, [](LaunchTest& t) { ::kill(t.game_pid(), SIGKILL); }, 128 + 9},
      {"exit 0", {"-Dprobe.mode=silent"}, nullptr, std::nullopt},
  };
  int data_dirs = 0;
  for (const auto& c : cases) {
    app = testing::lasting<testing::RecordingApp>();
    window = app->recording_window("main");
    RecordingLog::get().clear();
    game.put_game(c.jvm_options);
    Json cfg = request();
    cfg["gameDir"] = (dir.path() / ("data-" + std::to_string(++data_dirs))).string();  // installed anew
    ASSERT_TRUE(run(cfg)) << c.name;
    if (c.end) {
      // Lets supervision see the game running before it is killed.
      let_the_supervision_look();
      c.end(*this);
    }
    // Also the point from which the crash event can be checked: it is sent before the window is
    // shown, so after these two calls it is either there or not coming.
    EXPECT_THAT(window_calls(2), ElementsAre("show", "set_focus")) << c.name;
    const auto crashes = app->events_named("crash");
    const auto records = command_records();
    if (c.crash_code) {
      ASSERT_EQ(crashes.size(), 1u) << c.name;
      EXPECT_EQ(crashes[0].payload.dump(),
                R"({"title":"Game crashed!","message":"It seems like your game just crashed. Please try again or check the crash reports log for more information."})");
      EXPECT_EQ(records.back(), kCrashRecord + std::to_string(*c.crash_code)) << c.name;
    } else {
      EXPECT_THAT(crashes, IsEmpty()) << c.name;
      EXPECT_EQ(records.back(), "Game launched") << c.name;
    }
  }
}

TEST_F(LaunchTest, CloseGameEndsTheGameWithoutACrash) {
  game.put_game({"-Dprobe.mode=sleep"});
  Json cfg = request();
  cfg["after"] = "minimize";
  ASSERT_TRUE(run(cfg));
  // Taken before the close, which empties the slot.
  const pid_t pid = game_pid();
  Window::State hidden;
  // The recorded "hide" does not change the window's state, so the test sets it by hand. Closing
  // brings back only a window that is not visible.
  window->set_state(hidden);
  close_running_game(*app, *slot);
  // Checked without a wait: the process must be gone by the time close_running_game returns.
  EXPECT_FALSE(runs(pid));
  // Supervision gets time to mistake the ended game for a crash, which the next checks rule out.
  let_the_supervision_look();
  EXPECT_THAT(app->events_named("crash"), IsEmpty());
  // The window that the launch hid comes back, as the game's end would bring it.
  EXPECT_THAT(window->calls(), ElementsAre("hide", "show", "set_focus"));
  EXPECT_EQ(command_records().back(), "Game launched");
}

TEST_F(LaunchTest, ASecondLaunchIsRefusedWhileTheFirstRunsOrItsGameRuns) {
  game.put_game({"-Dprobe.mode=sleep"});
  // Holds the first launch in its synchronisation for 1.5 seconds, which leaves room for the
  // second call to meet it there.
  launcher.delay_listing(1500ms);
  // Written by the other thread and read only after the join.
  std::optional<AppResult<>> first;
  std::thread running([&] { first = run(request()); });
  // Waits at most 200 times 20 milliseconds, about 4 seconds, for the first launch to reach the
  // synchronisation.
  for (int i = 0; i < 200 && !std::ranges::count(command_records(), "Synchronizing files"); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  auto during = run(request());
  ASSERT_FALSE(during);
  EXPECT_EQ(during.error().display(), "A launch is already in progress.");
  running.join();
  ASSERT_TRUE(*first) << first->error().display();

  // The first launch is over, but its game sleeps on, so the refusal now has a different text.
  auto while_playing = run(request());
  ASSERT_FALSE(while_playing);
  EXPECT_EQ(while_playing.error().display(), "The game is already running.");
  EXPECT_TRUE(runs(game_pid()));

  // Once the game has been closed, the next launch goes ahead.
  close_running_game(*app, *slot);
  launcher.delay_listing(0ms);
  // This game sleeps too and is ended by the fixture's destructor.
  EXPECT_TRUE(run(request()));
}

// An installer processor that writes its process id to the file it is given and never ends.
fs::path hanging_processor_jar() {
  // The id is written before the sleep, so the test can look for the process later. The sleep of
  // 600 seconds is far longer than the time limit the test sets.
  return tarnwick::testing::build_jar({.sources = {{"Hang.java", R"java(
public class Hang {
  public static void main(String[] args) throws Exception {
    java.nio.file.Files.writeString(java.nio.file.Path.of(args[0]), Long.toString(ProcessHandle.current().pid()));
    Thread.sleep(600_000);
  }
})java"}},
                                       .main_class = "Hang"});
}

TEST_F(LaunchTest, AProcessorThatNeverEndsFailsTheLaunchInTimeAndTheNextLaunchRuns) {
  const fs::path pid_file = dir.path() / "processor.pid";
  game.put_forge(hanging_processor_jar(), {pid_file.string()});
  // The constructor copied the endpoints before put_forge was called, so they are read again.
  environment.endpoints = game.endpoints();
  environment.processor_time_limit = 5s;
  Json forge = request();
  forge["minecraft"]["loader"] = {{"type", "forge"}, {"version", testing::GameMirror::kForgeVersion}};

  const auto begun = std::chrono::steady_clock::now();
  const AppResult<> failed = run(forge);
  // The limit is 5 seconds for the processor alone; the rest leaves room for the installation
  // around it, and the bound is still far below the 600 seconds of sleep.
  EXPECT_LT(std::chrono::steady_clock::now() - begun, 30s);
  ASSERT_FALSE(failed);
  const fs::path jar = dir.path() / "data" / "libraries" / "net/x/tool/1/tool-1.jar";
  EXPECT_EQ(failed.error().display(), "Operation failed: Processor timed out: " + jar.string());
  // The processor was ended, not left running.
  std::ifstream pid_text(pid_file);
  pid_t pid = 0;
  // Fails when the file is missing or empty, which would mean that the processor never got as far
  // as writing its id.
  ASSERT_TRUE(pid_text >> pid);
  EXPECT_FALSE(runs(pid));
  EXPECT_FALSE(slot->lock().game());

  // The next launch is not held by the first: it installs and starts the game.
  RecordingLog::get().clear();
  // Uses the plain request without the forge loader, so the hanging processor is not run again.
  const AppResult<> next = run(request());
  EXPECT_TRUE(next) << next.error().display();
  EXPECT_THAT(command_records(), Contains("Game launched"));
}

TEST_F(LaunchTest, QuitDuringALaunchKeepsTheGameFromStarting) {
  launcher.delay_listing(1500ms);
  std::optional<AppResult<>> launched;
  std::thread running([&] { launched = run(request()); });
  for (int i = 0; i < 200 && !std::ranges::count(command_records(), "Synchronizing files"); ++i) {
    std::this_thread::sleep_for(20ms);
  }
  // Called while the launch is still synchronising, when there is no game to end yet.
  quit_launcher_and_game(*app, *slot);
  // Checked before the join: the exit does not wait for the launch to finish. The code is 0 here,
  // against 1 when a launch closes the launcher.
  EXPECT_THAT(app->exit_codes(), ElementsAre(0));
  running.join();
  ASSERT_FALSE(*launched);
  EXPECT_EQ(launched->error().display(), "The launcher is closing.");
  EXPECT_FALSE(slot->lock().game());
  // The launch gives up between the synchronisation and the start, so the record that announces
  // the start must be absent.
  EXPECT_THAT(command_records(), ::testing::Not(Contains("Launching game")));
}

TEST_F(LaunchTest, AnEngineFailureReachesThePageAsItsTextAndIsLoggedOnce) {
  Json cfg = request();
  cfg["minecraft"]["version"] = "1.99";  // not in the manifest
  const Answer answer = dispatch(cfg);
  ASSERT_FALSE(answer);
  ASSERT_TRUE(answer.error().is_string());
  const auto errors = RecordingLog::get().records_for(log::kError);
  // One record for the one failure, although the error also travels to the page as an answer.
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(errors[0].message.starts_with("Error: Launcher(")) << errors[0].message;
  EXPECT_THAT(command_records(),
              ElementsAre("Preparing launch with memory: 2048, username: Steve", "Installing/checking game"));
  // The installation comes before the synchronisation, so its failure means that the listing is
  // not asked for.
  EXPECT_EQ(server.count(launcher.listing_path()), 0u);
  EXPECT_FALSE(slot->lock().game());
}

}  // namespace
}  // namespace vv
