/*
 * Runs the Discord presence plugin against a fake Discord client that listens on a real Unix
 * socket in a temporary folder. The fixture points the environment at that folder, a test starts
 * the fake there and calls the plugin's commands, and the frames the fake recorded are then
 * compared with what should have gone over the wire. The fake serves its socket on a thread of its
 * own, so tests wait for a frame count or a condition before they look. The last test sends the
 * same commands through a CommandTable in large batches to check starts and stops that overlap.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>

#include "lib/plugins/discord/discord_ipc.hpp"
#include "lib/plugins/discord/discord_plugin.hpp"
#include "concurrent_calls.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using plugin_testing::call;
using plugin_testing::Call;
using plugin_testing::dispatch_all;
using plugin_testing::RecordingApp;

// Waits up to `limit` for `done` to hold.
template <class Condition>
bool eventually(Condition done, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  // The steady clock keeps the limit right even if the system time is changed during the wait.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // One more look after the deadline, so that a condition met during the last sleep, or a limit of
  // zero, still counts.
  return done();
}

// A stand-in for the Discord client on discord-ipc-0 in a folder of its own: answers the
// handshake with READY and records every frame, in arrival order, as received.
class FakeDiscord {
 public:
  // The socket is bound and listening before the thread starts, so a plugin started right after
  // the constructor can connect at once: the kernel queues the connection until serve() accepts
  // it.
  explicit FakeDiscord(const fs::path& folder) : path_(folder / "discord-ipc-0") {
    listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path_.c_str());
    EXPECT_EQ(::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(::listen(listener_, 4), 0);
    thread_ = std::thread([this] { serve(); });
  }
  // The thread is joined before the listener is closed, because serve() polls that descriptor
  // until it sees stop_. Removing the path afterwards takes away the socket file, which closing
  // the descriptor leaves behind.
  ~FakeDiscord() {
    stop_ = true;
    thread_.join();
    ::close(listener_);
    fs::remove(path_);
  }

  // Returns a copy made under the lock, so a test can index into it while serve() goes on
  // appending.
  std::vector<discord::Frame> frames() const {
    std::lock_guard lock(mutex_);
    return frames_;
  }
  int connections() const { return connections_; }
  // client_ doubles as the state of the connection: -1 means none, and any other value is the open
  // descriptor.
  bool connected() const { return client_ >= 0; }
  // Ends the current connection as a quitting client would.
  void drop_connection() { drop_ = true; }

  // Waits until `count` frames have arrived.
  bool wait_for_frames(std::size_t count, std::chrono::milliseconds limit = std::chrono::seconds(5)) const {
    // The count covers all frames since the fake was built, over all its connections, and not
    // those since the last wait. A test that has seen 2 frames therefore waits for 3 to get one
    // more.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      if (frames().size() >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  // Body of the thread, and the only place that accepts, reads or closes a client connection. It
  // holds one connection at a time; each pass either accepts one, drops it or tries to read one
  // frame, with short waits so that stop_ and drop_ are noticed soon.
  void serve() {
    while (!stop_) {
      if (client_ < 0) {
        pollfd entry{listener_, POLLIN, 0};
        // Gives up after 20 ms without a connection and goes round again, as a blocking accept
        // would keep the destructor's join waiting.
        if (::poll(&entry, 1, 20) == 1) {
          client_ = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
          ++connections_;
        }
        continue;
      }
      // The test only sets a flag and the close happens here, so the descriptor is never closed by
      // one thread while another reads from it.
      if (drop_) {
        ::close(client_);
        client_ = -1;
        drop_ = false;
        continue;
      }
      bool closed = false;
      // Two outcomes carry no frame: `closed` means the plugin hung up and the fake goes back to
      // accepting, while an empty result without it leaves the connection open for the next pass.
      auto frame = discord::read_frame(client_, std::chrono::milliseconds(20), closed);
      if (closed) {
        ::close(client_);
        client_ = -1;
        continue;
      }
      if (!frame) continue;
      {
        // The lock covers only the append, and the READY answer below is sent without it.
        std::lock_guard lock(mutex_);
        frames_.push_back(*frame);
      }
      if (frame->opcode == discord::Opcode::Handshake)
        discord::send_frame(client_, discord::Opcode::Frame, R"({"cmd":"DISPATCH","evt":"READY","data":{"v":1}})");
    }
    // Stopping can leave the loop with a connection still open, which is closed here.
    if (client_ >= 0) ::close(client_);
  }

  fs::path path_;
  int listener_ = -1;
  // Written by the serving thread and read by the test's thread without the mutex, hence atomic.
  std::atomic<int> client_{-1};
  std::atomic<int> connections_{0};
  std::atomic<bool> stop_{false}, drop_{false};
  mutable std::mutex mutex_;
  std::vector<discord::Frame> frames_;
  std::thread thread_;
};

// Gives each test an empty folder and makes it the place named by XDG_RUNTIME_DIR and TMPDIR, so
// that the plugin meets the fake's socket and not a Discord running on the machine. The fake lives
// in the test's body and is destroyed before TearDown removes the folder.
class DiscordPresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time apart; a folder left by an
    // earlier process with the same id is cleared first.
    folder_ = fs::temp_directory_path() / ("vv-discord-" + std::to_string(getpid()));
    fs::remove_all(folder_);
    fs::create_directories(folder_);
    for (const char* variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
      const char* value = std::getenv(variable);
      // An unset variable is kept as nullopt and not as an empty string, so that TearDown can
      // unset it again. The values must be read before the setenv calls below replace them.
      saved_.emplace_back(variable, value ? std::optional<std::string>(value) : std::nullopt);
    }
    ::setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
    ::setenv("TMPDIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    for (const auto& [variable, value] : saved_) {
      if (value) ::setenv(variable.c_str(), value->c_str(), 1);
      else ::unsetenv(variable.c_str());
    }
    fs::remove_all(folder_);
  }

  fs::path folder_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  RecordingApp app_;
};

// The activity member of a SET_ACTIVITY frame, as text, so that the order of keys shows.
std::string activity_text(const discord::Frame& frame) {
  const Json payload = Json::parse(frame.payload);
  EXPECT_EQ(payload["cmd"], "SET_ACTIVITY");
  EXPECT_EQ(payload["args"]["pid"], static_cast<long long>(getpid()));
  return payload["args"].contains("activity") ? payload["args"]["activity"].dump() : "<none>";
}

// Follows one connection through four frames: the handshake, two activities and a clear.
TEST_F(DiscordPresenceTest, HandshakeThenTheActivityWithItsKeysInOrder) {
  FakeDiscord discord(folder_);
  const Plugin plugin = make_discord_plugin(std::chrono::milliseconds(50));
  EXPECT_EQ(call(plugin, "is_running", {}, app_), Answer(Json(false)));
  EXPECT_EQ(call(plugin, "start", Json{{"clientId", "1234567890123456789"}}, app_), Answer(Json()));
  EXPECT_EQ(call(plugin, "is_running", {}, app_), Answer(Json(true)));
  // The page's text, with its members in another order and an absent large image.
  const std::string text =
      R"({"timestamps": {"start": 1700000000000}, "state": "En jeu", "details": "Serveur",
          "assets": {"large_text": "VovivereVU", "large_image": null}})";
  EXPECT_EQ(call(plugin, "set_activity", Json{{"activity", text}}, app_), Answer(Json()));
  ASSERT_TRUE(discord.wait_for_frames(2));
  const auto frames = discord.frames();
  EXPECT_EQ(frames[0].opcode, discord::Opcode::Handshake);
  EXPECT_EQ(Json::parse(frames[0].payload), (Json{{"v", 1}, {"client_id", "1234567890123456789"}}));
  EXPECT_EQ(frames[1].opcode, discord::Opcode::Frame);
  // The null large_image is left out of the frame, not sent as null, and the keys come as assets,
  // details, state, timestamps although the page wrote timestamps first.
  EXPECT_EQ(activity_text(frames[1]),
            R"({"assets":{"large_text":"VovivereVU"},"details":"Serveur","state":"En jeu","timestamps":{"start":1700000000000}})");

  const std::string full = R"({"state": "s", "assets": {"large_text": "t", "large_image": "logo_512x512"}, "details": "d"})";
  EXPECT_EQ(call(plugin, "set_activity", Json{{"activity", full}}, app_), Answer(Json()));
  ASSERT_TRUE(discord.wait_for_frames(3));
  EXPECT_EQ(activity_text(discord.frames()[2]),
            R"({"assets":{"large_image":"logo_512x512","large_text":"t"},"details":"d","state":"s"})");
  EXPECT_EQ(call(plugin, "clear_activity", {}, app_), Answer(Json()));
  ASSERT_TRUE(discord.wait_for_frames(4));
  // Clearing is a SET_ACTIVITY frame too, told apart by having no activity member.
  EXPECT_EQ(activity_text(discord.frames()[3]), "<none>");
  plugin.shutdown();
}

TEST_F(DiscordPresenceTest, ReconnectsAndSendsTheLastActivityAgain) {
  FakeDiscord discord(folder_);
  const Plugin plugin = make_discord_plugin(std::chrono::milliseconds(50));
  ASSERT_EQ(call(plugin, "start", Json{{"clientId", "42"}}, app_), Answer(Json()));
  ASSERT_EQ(call(plugin, "set_activity", Json{{"activity", R"({"state": "one"})"}}, app_), Answer(Json()));
  ASSERT_TRUE(discord.wait_for_frames(2));
  discord.drop_connection();
  // Four in total: handshake and activity from the first connection, then the same pair from the
  // second. No set_activity call is made after the drop, so frame 3 can only come from the
  // activity the plugin kept.
  ASSERT_TRUE(discord.wait_for_frames(4));
  const auto frames = discord.frames();
  EXPECT_EQ(discord.connections(), 2);
  EXPECT_EQ(frames[2].opcode, discord::Opcode::Handshake);
  EXPECT_EQ(activity_text(frames[3]), R"({"state":"one"})");
  plugin.shutdown();
}

TEST_F(DiscordPresenceTest, NothingIsSentOnceStopped) {
  FakeDiscord discord(folder_);
  const Plugin plugin = make_discord_plugin(std::chrono::milliseconds(50));
  ASSERT_EQ(call(plugin, "start", Json{{"clientId", "42"}}, app_), Answer(Json()));
  ASSERT_EQ(call(plugin, "set_activity", Json{{"activity", R"({"state": "one"})"}}, app_), Answer(Json()));
  ASSERT_TRUE(discord.wait_for_frames(2));
  EXPECT_EQ(call(plugin, "stop", {}, app_), Answer(Json()));
  EXPECT_EQ(call(plugin, "is_running", {}, app_), Answer(Json(false)));
  EXPECT_EQ(call(plugin, "set_activity", Json{{"activity", R"({"state": "two"})"}}, app_),
            reject("Discord presence is not running"));
  // That nothing arrives cannot be waited for as an event, so the test allows 300 ms for a late
  // frame or a reconnection to show itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(discord.frames().size(), 2u);
  EXPECT_FALSE(discord.connected());
  EXPECT_EQ(discord.connections(), 1);
}

TEST_F(DiscordPresenceTest, RefusesBadInputAndForeignSockets) {
  const Plugin plugin = make_discord_plugin(std::chrono::milliseconds(50));
  EXPECT_EQ(call(plugin, "start", Json{{"clientId", "12; rm -rf"}}, app_), reject("invalid Discord application id: 12; rm -rf"));
  // No fake is listening yet, and start still succeeds: its answer does not depend on a
  // connection.
  ASSERT_EQ(call(plugin, "start", Json{{"clientId", "42"}}, app_), Answer(Json()));
  EXPECT_EQ(call(plugin, "set_activity", Json{{"activity", "not json"}}, app_), reject("the activity is not JSON"));
  // Well-formed JSON with 200,000 nested arrays, far past the limit of 512. It must come back as
  // an ordinary refusal, where a parser recursing once per level could exhaust the stack.
  const std::string deep = R"({"state": )" + std::string(200'000, '[') + std::string(200'000, ']') + "}";
  EXPECT_EQ(call(plugin, "set_activity", Json{{"activity", deep}}, app_),
            reject("the activity is nested deeper than 512 levels"));
  EXPECT_EQ(call(plugin, "set_activity", Json::object(), app_), reject("invalid args `activity`: missing required key"));
  plugin.shutdown();

  // Only the ownership part below needs root; the refusals above have already been checked for
  // every user.
  if (geteuid() != 0) GTEST_SKIP() << "making a socket of another user needs root";
  FakeDiscord discord(folder_);
  // Only the owner of the socket file changes, as root can still connect to it. An empty candidate
  // list and zero connections therefore come from the ownership check, not from a denied
  // connection.
  ASSERT_EQ(::chown((folder_ / "discord-ipc-0").c_str(), 65534, 65534), 0);
  EXPECT_TRUE(discord::candidate_sockets().empty());
  ASSERT_EQ(call(plugin, "start", Json{{"clientId", "42"}}, app_), Answer(Json()));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(discord.connections(), 0);
  plugin.shutdown();
}

// The page's toggle does not wait for its previous calls: starts, stops and activity changes
// arrive together through the bridge.
TEST_F(DiscordPresenceTest, ConcurrentCallsAreEachAnsweredAndLeaveAtMostOneThread) {
  FakeDiscord discord(folder_);
  const Plugin plugin = make_discord_plugin(std::chrono::milliseconds(50));
  CommandTable host(app_, plugin_testing::open_table({plugin}), {plugin});
  const std::vector<Call> kinds{{"discord.start", Json{{"clientId", "42"}}},
                                {"discord.stop"},
                                {"discord.set_activity", Json{{"activity", R"({"state": "storm"})"}}},
                                {"discord.clear_activity"},
                                {"discord.start", Json{{"clientId", "43"}}},
                                {"discord.stop"},
                                {"discord.is_running"}};
  for (int round = 0; round < 5; ++round) {
    std::vector<Call> calls;
    // 80 calls over 7 kinds: each kind comes up at least 11 times and the first three 12 times,
    // with starts and stops mixed throughout.
    for (std::size_t i = 0; i < 80; ++i) calls.push_back(kinds[i % kinds.size()]);
    const auto outcome = dispatch_all(host, calls);
    for (std::size_t i = 0; i < calls.size(); ++i) {
      const Answer& answer = outcome.answers[i].front();
      if (calls[i].command == "discord.is_running") {
        EXPECT_TRUE(answer && answer->is_boolean()) << i;
      } else if (calls[i].command == "discord.set_activity" || calls[i].command == "discord.clear_activity") {
        // Whether a stop got in first depends on timing, so both answers are right here. Starts
        // and stops have no such excuse and must succeed every time, even when repeated.
        EXPECT_TRUE(answer == Answer(Json()) || answer == reject("Discord presence is not running")) << i;
      } else {
        EXPECT_EQ(answer, Answer(Json())) << calls[i].command << " #" << i;
      }
    }
  }

  // A start after a stop shows its activity.
  ASSERT_EQ(dispatch_all(host, {{"discord.stop"}}).answers[0][0], Answer(Json()));
  ASSERT_EQ(dispatch_all(host, {{"discord.start", Json{{"clientId", "44"}}}}).answers[0][0], Answer(Json()));
  ASSERT_EQ(dispatch_all(host, {{"discord.set_activity", Json{{"activity", R"({"state": "last"})"}}}}).answers[0][0],
            Answer(Json()));
  // Only the newest frame is examined, since the rounds before leave an unknown number of frames
  // from other activities.
  EXPECT_TRUE(eventually([&] {
    const auto frames = discord.frames();
    return !frames.empty() && frames.back().opcode == discord::Opcode::Frame &&
           frames.back().payload.find(R"("state":"last")") != std::string::npos;
  }, std::chrono::seconds(10)));

  // A stop ends the connection, and no thread is left to open another.
  ASSERT_EQ(dispatch_all(host, {{"discord.stop"}}).answers[0][0], Answer(Json()));
  EXPECT_TRUE(eventually([&] { return !discord.connected(); }));
  // Lets a connection attempt already under way finish before the count is taken; a thread left
  // running would then raise it during the next 300 ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const int connections = discord.connections();
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(discord.connections(), connections);
  EXPECT_FALSE(discord.connected());
}

}  // namespace
}  // namespace vv
