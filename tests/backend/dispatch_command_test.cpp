/*
 * Checks how dispatch_command turns a named call from the page into an answer. Each test builds an
 * Invocation through an AnswerBox, which collects the answer, and hands it over with the app and
 * an HTTP client; a false return means the name was not taken and the call stays with the caller.
 * Launch requests used here are refused before any installation, so the results to compare are the
 * refusal text, the log records and the test server's empty request list. The recording log is
 * shared by the tests and has to be cleared before its records are counted.
 */
#include "lib/own_commands/dispatch_command.hpp"

#include <gtest/gtest.h>

#include "debug_text.hpp"
#include "lib/base/log.hpp"
#include "support/download_fixture.hpp"
#include "support/recording_app.hpp"
#include "support/recording_log.hpp"
#include "support/samples.hpp"
#include "support/test_server.hpp"

namespace vv {
namespace {

using testing::AnswerBox;
using testing::RecordingApp;
using testing::RecordingLog;

// A launch request that the reader accepts and the launch refuses at once (a game version
// without a dot), so no test here installs anything.
Json refused_launch_request(const std::string& game_dir) {
  // The request is complete, so that the reader has no missing field to refuse. game_dir is pasted
  // into the JSON text unescaped and must hold no quote or backslash.
  return Json::parse(
      R"({"title": "T", "profile": "p", "version": "1", "username": "Steve", "ip": "",
    "port": 25565, "directConnect": false,
    "minecraft": {"version": "1", "loader": {"type": "", "version": ""}, "exclude": []},
    "gameDir": ")" +
      game_dir + R"(", "memory": 4, "fullscreen": false, "after": "keep", "optionalMods": []})");
}

// Holds what the shell would supply, the app and the HTTP client, as members that a test can
// change before it calls dispatch().
class DispatchCommand : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log is one object for the whole process, and records of an earlier test would spoil the
    // checks for an empty log.
    RecordingLog::get().clear();
  }

  // Dispatches the call; the answer, or nothing when the dispatcher did not take it.
  std::optional<Answer> dispatch(std::string command, Json args, std::string window = "main") {
    AnswerBox box;
    Invocation invocation = box.call(std::move(command), std::move(args), std::move(window));
    if (!dispatch_command(invocation, app, client)) {
      // A call that was not taken must not have been answered either, or the caller, passing it
      // on, would cause a second answer.
      EXPECT_EQ(box.count(), 0u);
      return std::nullopt;
    }
    auto answer = box.wait();
    // An empty result would otherwise look the same as a call that was not taken; this check tells
    // a missing answer apart.
    EXPECT_TRUE(answer) << "no answer";
    return answer;
  }

  tarnwick::testing::TestServer server;  // no request may reach it
  tarnwick::testing::TempDir dir;
  RecordingApp app;
  std::shared_ptr<tarnwick::http::Client> client = tarnwick::testing::loopback_client();
};

// Near misses in case, spaces and punctuation must all be declined. The arguments are good ones
// for a launch, so the name alone decides.
TEST_F(DispatchCommand, OnlyTheExactNamesAreTaken) {
  for (const std::string name : {"Launch", "launch ", " launch", "LAUNCH", "credential_Get",
                                 "credential_get ", "credential", "store.get", ""}) {
    SCOPED_TRACE("'" + name + "'");
    AnswerBox box;
    Invocation invocation =
        box.call(name, Json::object({{"cfg", refused_launch_request(dir.path().string())}}));
    EXPECT_FALSE(dispatch_command(invocation, app));
    EXPECT_EQ(invocation.command, name);  // left with the caller, untouched
  }
}

TEST_F(DispatchCommand, ArgumentRefusalsArePlainStringsWithoutARecord) {
  struct Case {
    std::string command;
    Json args;
    std::string refusal;
  };
  // Shared by five cases: no key, a key of another name, an array, a string and null. Arguments
  // that are not an object are thus reported as a missing key, not as a wrong type.
  const std::string kNoCfg = "invalid args `cfg` for command `launch`: command launch missing required key cfg";
  const std::vector<Case> cases = {
      {"launch", Json::object(), kNoCfg},
      {"launch", Json::object({{"config", Json::object()}}), kNoCfg},
      {"launch", Json::array({Json::object({{"cfg", Json::object()}})}), kNoCfg},
      {"launch", Json("cfg"), kNoCfg},
      {"launch", Json(nullptr), kNoCfg},
      {"launch", Json::object({{"cfg", Json::object()}}),
       "invalid args `cfg` for command `launch`: missing field `title`"},
      {"launch", Json::object({{"cfg", "{}"}}),
       "invalid args `cfg` for command `launch`: invalid type: string \"{}\", expected struct "
       "Config"},
      {"launch",
       Json::object({{"cfg",
                      [&] {
                        // Only the port is spoilt, so the refusal has to be about it: -1 does not
                        // fit an unsigned 32-bit number.
                        Json cfg = refused_launch_request(dir.path().string());
                        cfg["port"] = -1;
                        return cfg;
                      }()}}),
       "invalid args `cfg` for command `launch`: invalid value: integer `-1`, expected u32"},
      {"credential_get", Json::object(),
       "invalid args `username` for command `credential_get`: command credential_get missing "
       "required key username"},
      {"credential_get", Json::object({{"username", 5}}),
       "invalid args `username` for command `credential_get`: invalid type: integer `5`, expected "
       "a string"},
      {"credential_set", Json::object({{"username", "steve"}}),
       "invalid args `token` for command `credential_set`: command credential_set missing required "
       "key token"},
      {"credential_set", Json::object({{"username", "steve"}, {"token", nullptr}}),
       "invalid args `token` for command `credential_set`: invalid type: null, expected a string"},
      {"credential_delete", Json(nullptr),
       "invalid args `username` for command `credential_delete`: command credential_delete missing "
       "required key username"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + c.args.dump());
    auto answer = dispatch(c.command, c.args);
    ASSERT_TRUE(answer);
    // The outer optional says that the call was taken and answered, the inner result that the
    // answer is a refusal.
    ASSERT_FALSE(answer->has_value());
    EXPECT_EQ(answer->error(), Json(c.refusal));
  }
  // Checked once after the loop, as nothing clears the log between cases: a record from any one of
  // them would show here.
  EXPECT_TRUE(RecordingLog::get().records().empty());
  EXPECT_TRUE(server.requests().empty());
}

// The payload carries its own `window` and `state` to tempt the dispatcher. The window must come
// from the invocation and the client from the caller.
TEST_F(DispatchCommand, WindowAndClientComeFromTheShellNotThePayload) {
  Json args = Json::object({{"cfg", refused_launch_request(dir.path().string())},
                            {"window", "main"},
                            {"state", Json::object({{"client", server.base_url()}})}});
  // The payload says "main" while the invocation says "other", and the refusal names "other".
  auto from_unknown_window = dispatch("launch", args, "other");
  ASSERT_TRUE(from_unknown_window);
  EXPECT_EQ(from_unknown_window->error(), Json("window not found: other"));

  // dispatch() passes the member at each call, so clearing it here takes effect on the next one.
  // The window is "main" again, which leaves the client as the only thing absent, although `state`
  // in the payload still names one.
  client = nullptr;
  auto without_client = dispatch("launch", args);
  ASSERT_TRUE(without_client);
  EXPECT_EQ(without_client->error(),
            Json("state not managed for command launch: the shared HTTP client"));

  EXPECT_TRUE(RecordingLog::get().records().empty());
  EXPECT_TRUE(server.requests().empty());
}

// Sends the same refused launch in the two forms the reader accepts, an object with named fields
// and an array with the values by position, and expects the same handling of both.
TEST_F(DispatchCommand, ALaunchErrorIsLoggedOnceAndReachesThePageAsItsText) {
  Json object = refused_launch_request(dir.path().string());
  // Position replaces the key, so the order of the pushes matters. The result is ["T", "p", "1",
  // "Steve", "", 25565, false, ["1", ["", ""], []], game folder, 4, false, "keep", []], with
  // minecraft and its loader turned into arrays as well.
  Json array = Json::array();
  for (const char* key :
       {"title", "profile", "version", "username", "ip", "port", "directConnect"}) {
    array.push_back(object[key]);
  }
  const Json& minecraft = object["minecraft"];
  array.push_back(
      Json::array({minecraft["version"],
                   Json::array({minecraft["loader"]["type"], minecraft["loader"]["version"]}),
                   minecraft["exclude"]}));
  for (const char* key : {"gameDir", "memory", "fullscreen", "after", "optionalMods"})
    array.push_back(object[key]);

  for (const Json& cfg : {object, array}) {
    SCOPED_TRACE(cfg.dump());
    // Cleared for each form, so that the count of one error below belongs to this call alone.
    RecordingLog::get().clear();
    auto answer = dispatch("launch", Json::object({{"cfg", cfg}, {"state", nullptr}}));
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->has_value());
    ASSERT_TRUE(answer->error().is_string());
    const std::string text = answer->error().get<std::string>();
    const auto errors = RecordingLog::get().records_for(log::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERROR");
    // The page gets the bare text, while the log wraps the same text, quoted, in the name of the
    // error's kind.
    EXPECT_EQ(errors[0].message, "Error: General(" + tarnwick::debug_quoted(text) + ")");
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vv
