/*
 * Drives the updater plugin against a local HTTP server, with real minisign keys and a program
 * file on disk. publish() puts an update document and a package on the server; check answers with
 * an offer, whose rid goes to download_and_install on the same plugin, and the program file then
 * shows what was written. The key pairs are made once for the suite, while SetUp lays out a
 * folder, an old program and the settings. The semantic version test at the end needs none of
 * this.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <iterator>
#include <thread>

#include "concurrent_calls.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/plugins/base64.hpp"
#include "lib/plugins/updater/semantic_version.hpp"
#include "lib/plugins/updater/updater_plugin.hpp"
#include "plugin_test_app.hpp"
#include "support/test_server.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using plugin_testing::call;
using plugin_testing::RecordingApp;
using tarnwick::testing::Reply;
using tarnwick::testing::TestServer;

// A file that cannot be opened reads as an empty string, so a missing program shows up as a failed
// comparison, not as an exception.
std::string read_text(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The temporary stream closes at the end of the statement, so the bytes are in the file before a
// following command or plugin call reads it.
void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Key pairs and signatures made by Debian's minisign.
class UpdaterTest : public ::testing::Test {
 public:
  static void SetUpTestSuite() {
    // The process id keeps test runs going on at the same time apart; the removal below clears
    // what an earlier process with the same id may have left.
    folder_ = fs::temp_directory_path() / ("vv-updater-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const char* name : {"trusted", "other"}) {
      // -W makes a key without a password, and the empty standard input keeps minisign from
      // waiting for an answer, so the suite runs unattended.
      const std::string command = "minisign -G -W -p '" + (folder_ / name).string() + ".pub' -s '" +
                                  (folder_ / name).string() + ".key' </dev/null >/dev/null 2>&1";
      ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
  }
  static void TearDownTestSuite() { fs::remove_all(folder_); }

  // Tests with several rounds also call this by hand to put the old program back. The folder
  // carries the test's name and so stays the same, while server_ and app_ are not reset: request
  // counts and recorded events run on from round to round.
  void SetUp() override {
    program_dir_ = folder_ / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::create_directories(program_dir_);
    program_ = program_dir_ / "voviverevu";
    write_text(program_, kOldProgram);
    fs::permissions(program_, fs::perms(0755));
    // The configured key is the base64 of the whole .pub file, its comment line included, and not
    // just of the key line. Only the "trusted" pair is configured, so whatever "other" signs must
    // be refused.
    settings_ = UpdaterConfig{.endpoints = {server_.url("/www/BrinmoorLauncherV2/config.json")},
                              .pubkey = base64_encode(read_text(folder_ / "trusted.pub"))};
  }

  // The signature file's text for `bytes`, made with key `key` ("trusted" or "other").
  static std::string sign(const std::string& bytes, const std::string& key, bool legacy) {
    const fs::path file = folder_ / "package";
    write_text(file, bytes);
    // -l signs the package's bytes themselves, the legacy form; without it minisign signs their
    // hash. The text after -t becomes the trusted comment, which a second signature in the same
    // file covers.
    const std::string command = "minisign -S " + std::string(legacy ? "-l " : "") + "-s '" +
                                (folder_ / key).string() + ".key' -m '" + file.string() + "' -x '" +
                                file.string() + ".minisig' -t 'VovivereVU 2.0.0' </dev/null >/dev/null 2>&1";
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has to
    // return a string.
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return read_text(file.string() + ".minisig");
  }

  UpdateTarget target(bool loopback = true) const {
    return UpdateTarget{.program = program_,
                        .current_version = "1.0.0",
                        .platform = "linux-x86_64",
                        .allow_http_loopback = loopback,
                        .proxy = "",
                        .user_agent = "voviverevu/1.0.0"};
  }
  Plugin updater(bool loopback = true) const { return make_updater_plugin(settings_, target(loopback)); }

  void publish(const std::string& version, const std::string& signature, const std::string& package,
               std::string url = "") {
    // A given url changes only the address written in the document; the package itself is still
    // served at the default path.
    if (url.empty()) url = server_.url("/www/releases/voviverevu-2.0.0");
    // The Windows entry holds a signature and an address that cannot work, so picking the wrong
    // platform would fail the install. The Linux signature is the base64 of the whole signature
    // file.
    const Json document{
        {"discordRpc", {{"clientId", "1"}}},
        {"version", version},
        {"notes", "line one\nline two"},
        {"pub_date", "2024-02-18T16:28:57Z"},
        {"platforms",
         {{"windows-x86_64", {{"signature", "x"}, {"url", "https://example.invalid/a.exe"}}},
          {"linux-x86_64", {{"signature", base64_encode(signature)}, {"url", url}}}}}};
    server_.serve("/www/BrinmoorLauncherV2/config.json", Reply::json(document.dump()));
    server_.serve("/www/releases/voviverevu-2.0.0", Reply::ok(package).in_pieces(4096, std::chrono::milliseconds(0)));
  }

  static inline fs::path folder_;
  static constexpr const char* kOldProgram = "#!/bin/sh\necho old\n";
  fs::path program_dir_;
  fs::path program_;
  TestServer server_;
  UpdaterConfig settings_;
  RecordingApp app_;
};

// 20,020 bytes in all: 19 of script, 20,000 of filler and a newline. In pieces of 4096 bytes the
// server needs five of them, so the download does not arrive in one write.
const std::string kNewProgram = "#!/bin/sh\necho new\n" + std::string(20'000, '#') + "\n";

TEST_F(UpdaterTest, AValidUpdateReplacesTheProgram) {
  for (const bool legacy : {false, true}) {
    // Without the old program back in place, the second round would find the new bytes already
    // there and prove nothing about legacy signatures.
    SetUp();
    publish("2.0.0", sign(kNewProgram, "trusted", legacy), kNewProgram);
    const Plugin plugin = updater();
    const Answer offered = call(plugin, "check", Json::object(), app_);
    ASSERT_TRUE(offered) << offered.error();
    ASSERT_TRUE(offered->is_object());
    EXPECT_EQ((*offered)["version"], "2.0.0");
    EXPECT_EQ((*offered)["currentVersion"], "1.0.0");
    EXPECT_EQ((*offered)["date"], "2024-02-18T16:28:57Z");
    EXPECT_EQ((*offered)["body"], "line one\nline two");

    const Answer installed = call(plugin, "download_and_install", Json{{"rid", (*offered)["rid"]}}, app_);
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_text(program_), kNewProgram) << (legacy ? "legacy" : "prehashed");
    EXPECT_EQ(fs::status(program_).permissions() & fs::perms::owner_exec, fs::perms::owner_exec);
    // The count includes the program itself, so one entry means that nothing else is left in its
    // folder.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(program_dir_)) ++files;
    EXPECT_EQ(files, 1u);  // no temporary file left beside it
  }
  // The download's events: Started with the length, chunks adding up to it, Finished.
  const auto events = app_.events();
  // Three is the least a download can report: Started, one Progress and Finished.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front().name, "updater-download");
  EXPECT_EQ(events.front().payload, (Json{{"event", "Started"}, {"data", {{"contentLength", kNewProgram.size()}}}}));
  std::uint64_t received = 0;
  // app_ holds the events of both rounds. The loop stops at the first event that is not Progress,
  // which is the first round's Finished, so the sum is one download's 20,020 bytes and not 40,040.
  for (std::size_t i = 1; i + 1 < events.size() && events[i].payload["event"] == "Progress"; ++i)
    received += events[i].payload["data"]["chunkLength"].get<std::uint64_t>();
  EXPECT_EQ(received, kNewProgram.size());
  EXPECT_EQ(events.back().payload, (Json{{"event", "Finished"}}));
}

TEST_F(UpdaterTest, RefusedUpdatesLeaveTheProgramAsItWas) {
  struct Case {
    std::string name;
    std::function<void(UpdaterTest&)> publish;
    bool loopback;
    // Only the start is compared, because the address errors go on with the server's port, which
    // differs from run to run.
    std::string error_start;
  };
  const std::vector<Case> cases{
      {"signed with another key",
       [](UpdaterTest& test) { test.publish("2.0.0", sign(kNewProgram, "other", false), kNewProgram); }, true,
       "the update was refused: the signature was made with another key"},
      {"tampered package",
       [](UpdaterTest& test) { test.publish("2.0.0", sign(kNewProgram, "trusted", false), kNewProgram + "evil"); },
       true, "the update was refused: the signature does not match the package"},
      {"tampered legacy package",
       [](UpdaterTest& test) { test.publish("2.0.0", sign(kNewProgram, "trusted", true), "X" + kNewProgram); },
       true, "the update was refused: the signature does not match the package"},
      {"changed trusted comment",
       [](UpdaterTest& test) {
         std::string signature = sign(kNewProgram, "trusted", false);
         const auto at = signature.find("VovivereVU 2.0.0");
         // Both texts are 16 characters long, so just the comment's words change. The package
         // still matches its own signature, and the refusal must come from the signature over the
         // comment.
         signature.replace(at, 16, "VovivereVU 9.9.9");
         test.publish("2.0.0", signature, kNewProgram);
       },
       true, "the update was refused: the signature's trusted comment is not signed"},
      {"http package address in a release build",
       [](UpdaterTest& test) { test.publish("2.0.0", sign(kNewProgram, "trusted", false), kNewProgram); }, false,
       "the update's address is not allowed: http://127.0.0.1:"},
      {"http package address on another host",
       [](UpdaterTest& test) {
         test.publish("2.0.0", sign(kNewProgram, "trusted", false), kNewProgram,
                      "http://localhost:" + std::to_string(test.server_.port()) + "/www/releases/voviverevu-2.0.0");
       },
       true, "the update's address is not allowed: http://localhost:"},
  };
  for (const Case& test : cases) {
    SetUp();
    test.publish(*this);
    const Plugin plugin = updater(test.loopback);
    const Answer offered = call(plugin, "check", Json::object(), app_);
    // Even the bad packages are offered, and so is the one with loopback off: check reads the
    // document alone, so the refusal has to come from the install call.
    ASSERT_TRUE(offered && offered->is_object()) << test.name;
    const Answer installed = call(plugin, "download_and_install", Json{{"rid", (*offered)["rid"]}}, app_);
    ASSERT_FALSE(installed) << test.name;
    EXPECT_TRUE(installed.error().get<std::string>().starts_with(test.error_start)) << test.name << ": " << installed.error();
    EXPECT_EQ(read_text(program_), kOldProgram) << test.name;
  }
}

// The back end's stop ends the updater's transfer in flight, the check's and the download's,
// before the trickling server's next byte; the program stays as it was.
TEST_F(UpdaterTest, TheBackEndsStopEndsATransferInFlight) {
  using namespace std::chrono_literals;
  // Two bytes with an hour between them: the transfer cannot complete within the test, so an
  // answer inside the 30 seconds allowed below can only come from the stop.
  const Reply trickle = Reply::ok("{}").in_pieces(1, 1h);
  const struct {
    const char* name;
    std::string held;  // the path whose answer trickles
    const char* command;
  } cases[] = {
      {"the check", "/www/BrinmoorLauncherV2/config.json", "check"},
      {"the download", "/www/releases/voviverevu-2.0.0", "download_and_install"},
  };
  for (const auto& c : cases) {
    SetUp();
    publish("2.0.0", sign(kNewProgram, "trusted", false), kNewProgram);
    const Plugin plugin = updater();
    Json args = Json::object();
    // The download needs a rid, so an ordinary check runs first. The trickling answer is set after
    // it, and the order matters only for the check's own path, where no earlier call is made.
    if (c.held != "/www/BrinmoorLauncherV2/config.json") {
      const Answer offered = call(plugin, "check", Json::object(), app_);
      ASSERT_TRUE(offered && offered->is_object()) << c.name;
      args = Json{{"rid", (*offered)["rid"]}};
    }
    server_.serve(c.held, trickle);
    // Taken before the call starts. The loop below waits for the count to move, which shows that
    // the request has reached the server, so the stop lands during a transfer and not before it.
    const std::size_t seen = server_.count(c.held);
    std::stop_source runner;
    auto answer = std::async(std::launch::async,
                             [&] { return call(plugin, c.command, args, app_, {}, {}, runner.get_token()); });
    while (server_.count(c.held) == seen) std::this_thread::sleep_for(10ms);
    runner.request_stop();
    ASSERT_EQ(answer.wait_for(30s), std::future_status::ready) << c.name << " went on after the stop";
    EXPECT_FALSE(answer.get()) << c.name;
    EXPECT_EQ(read_text(program_), kOldProgram) << c.name;
  }
}

TEST_F(UpdaterTest, OnlyAStrictlyNewerVersionIsOffered) {
  const std::string signature = sign(kNewProgram, "trusted", false);
  // Measured against the running 1.0.0: a pre-release such as 1.0.0-beta.1 ranks below its
  // release, and build metadata does not count, so 1.0.0+build.7 is equal and not newer.
  // 1.1.0-alpha is a pre-release too, yet of a higher version, so it is offered.
  for (const auto& [version, offered] : std::vector<std::pair<std::string, bool>>{
           {"1.0.0", false}, {"0.9.9", false}, {"1.0.0-beta.1", false}, {"1.0.0+build.7", false},
           {"1.0.1", true}, {"1.1.0-alpha", true}, {"10.0.0", true}}) {
    publish(version, signature, kNewProgram);
    const Answer answer = call(updater(), "check", Json::object(), app_);
    // Nothing newer is a successful answer that is not an object. An unreadable version or a
    // failing server, tried after the loop, must be an error instead.
    ASSERT_TRUE(answer) << version << ": " << answer.error();
    EXPECT_EQ(answer->is_object(), offered) << version;
  }
  publish("one point two", signature, kNewProgram);
  EXPECT_FALSE(call(updater(), "check", Json::object(), app_));
  server_.serve("/www/BrinmoorLauncherV2/config.json", Reply::error(500));
  EXPECT_FALSE(call(updater(), "check", Json::object(), app_));
  EXPECT_EQ(read_text(program_), kOldProgram);
}

TEST_F(UpdaterTest, AProgramFolderThatIsNotWritableGetsNoUpdate) {
  // Root passes the permission bits, so the folder would still be writable and the case could not
  // arise.
  if (geteuid() == 0) GTEST_SKIP() << "root writes everywhere";
  publish("2.0.0", sign(kNewProgram, "trusted", false), kNewProgram);
  fs::permissions(program_dir_, fs::perms(0555));
  const Answer answer = call(updater(), "check", Json::object(), app_);
  // Restored before the expectations, so that the suite's teardown can delete the folder's
  // contents whatever they find.
  fs::permissions(program_dir_, fs::perms(0755));
  EXPECT_EQ(answer, Answer(Json()));
  // No request at all: the folder has to be tested before the update document is fetched.
  EXPECT_EQ(server_.requests().size(), 0u);
}

// The page may call download, install and download_and_install on one update at once. The
// server hands out the signed package and a tampered one of the same size in turn, so a package
// replaced between its check and its writing would show as the tampered bytes in the program.
TEST_F(UpdaterTest, ConcurrentCallsOnOneUpdateInstallOnlyCheckedBytes) {
  std::string good(3'000'000, '\0');
  for (std::size_t i = 0; i < good.size(); ++i) good[i] = static_cast<char>('a' + i % 26);
  good.replace(0, 10, "#!/bin/sh\n");
  std::string evil = good;
  // Four bytes are overwritten in the middle, so the length stays 3,000,000 and only the signature
  // can tell the two packages apart.
  evil.replace(evil.size() / 2, 4, "EVIL");
  publish("2.0.0", sign(good, "trusted", false), good);
  // Atomic because downloads may overlap on the server. Requests 0, 2, 4 get the signed package
  // and 1, 3, 5 the tampered one.
  std::atomic<int> served{0};
  server_.handle("/www/releases/voviverevu-2.0.0", [&](const tarnwick::testing::Request&) {
    return Reply::ok(served++ % 2 == 0 ? good : evil).in_pieces(64 * 1024, std::chrono::milliseconds(0));
  });

  const Plugin plugin = updater();
  CommandTable host(app_, plugin_testing::open_table({plugin}), {plugin});
  const std::vector<std::string> commands{"updater.download", "updater.install", "updater.download_and_install"};
  for (int round = 0; round < 4; ++round) {
    const auto offered = plugin_testing::dispatch_all(host, {{"updater.check"}}).answers[0][0];
    ASSERT_TRUE(offered && offered->is_object()) << (offered ? offered->dump() : offered.error().dump());
    std::vector<plugin_testing::Call> calls;
    // Nine calls over three commands, so each command runs three times on the same rid.
    for (std::size_t i = 0; i < 9; ++i) calls.push_back({commands[i % commands.size()], Json{{"rid", (*offered)["rid"]}}});
    const auto outcome = plugin_testing::dispatch_all(host, calls, std::chrono::seconds(120));
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Answer& answer = outcome.answers[i].front();
      // Which call wins is open, so three answers are right: success, an install that came before
      // any finished download, and a download that drew the tampered package. Any other answer
      // fails the test.
      EXPECT_TRUE(answer == Answer(Json()) || answer == reject("the update has not been downloaded") ||
                  answer == reject("the update was refused: the signature does not match the package"))
          << calls[i].command << ": " << (answer ? answer->dump() : answer.error().dump());
    }
    const std::string program = read_text(program_);
    EXPECT_TRUE(program == good || program == kOldProgram) << "round " << round << ": " << program.size() << " bytes";
    // Puts the old bytes back so that the next round does not start from a program this one
    // installed.
    write_text(program_, kOldProgram);
  }
}

// The compiled plugins read the document of the context's endpoint, under the key of the
// processor the program is built for.
TEST_F(UpdaterTest, ThePlatformPluginsUseTheContextsSettingsAndTheBuildsPlatform) {
#if defined(__x86_64__)
  const std::string key = "linux-x86_64";
#elif defined(__aarch64__)
  const std::string key = "linux-aarch64";
#else
  // On other processors the key comes from the function under test, so the comparison below holds
  // by itself and the rest still runs.
  const std::string key(update_platform());
#endif
  EXPECT_EQ(update_platform(), key);
  const auto document = [&](const std::string& platform) {
    // The signature is not a real one, which does no harm here because the test goes no further
    // than check.
    return Json{{"version", "9.0.0"}, {"notes", "n"}, {"pub_date", "d"},
                {"platforms", {{platform, {{"signature", base64_encode("s")}, {"url", server_.url("/p")}}}}}};
  };
  CommandTable host(app_, settings_);
  for (const auto& [platform, offered] : std::vector<std::pair<std::string, bool>>{
           {key, true}, {key == "linux-x86_64" ? "linux-aarch64" : "linux-x86_64", false}}) {
    server_.serve("/www/BrinmoorLauncherV2/config.json", Reply::json(document(platform).dump()));
    const Answer answer = plugin_testing::dispatch_all(host, {{"updater.check"}}).answers[0][0];
    if (offered) {
      ASSERT_TRUE(answer) << answer.error();
      EXPECT_EQ((*answer)["version"], "9.0.0");
    } else {
      EXPECT_EQ(answer, reject("the update document has no platform `" + key + "`"));
    }
  }
  // One request for each check: the second must fetch the document again and not reuse the first
  // one's.
  EXPECT_EQ(server_.count("/www/BrinmoorLauncherV2/config.json"), 2u);
}

TEST(SemanticVersion, Precedence) {
  const std::vector<std::string> ascending{"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta", "1.0.0-beta",
                                           "1.0.0-beta.2", "1.0.0-beta.11", "1.0.0-rc.1", "1.0.0", "1.0.1",
                                           "1.2.0", "2.0.0", "10.0.0"};
  // Comparing neighbours is enough to walk the whole order. Numeric parts compare as numbers, so
  // beta.2 is below beta.11, though text order would reverse them; a number ranks below a word, as
  // in alpha.1 and alpha.beta; and rc.1 ranks below the plain 1.0.0.
  for (std::size_t i = 0; i + 1 < ascending.size(); ++i) {
    const auto lower = SemanticVersion::parse(ascending[i]);
    const auto higher = SemanticVersion::parse(ascending[i + 1]);
    ASSERT_TRUE(lower && higher) << ascending[i];
    EXPECT_LT(*lower, *higher) << ascending[i] << " < " << ascending[i + 1];
  }
  // Wrong part counts, leading zeros (01.0.0 and 1.0.0-01), words for numbers and empty
  // identifiers, as after the dash in 1.0.0- or between the dots in beta..1, are all refused.
  for (const char* text : {"1.0", "1.0.0.0", "01.0.0", "1.0.0-", "1.0.0-01", "a.b.c", "", "1.0.0-beta..1"})
    EXPECT_FALSE(SemanticVersion::parse(text)) << text;
}

}  // namespace
}  // namespace vv
