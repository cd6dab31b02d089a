// The application's own commands as the page calls them, through the command table.
#include "lib/own_commands/own_commands.hpp"

#include <gtest/gtest.h>

#include "debug_text.hpp"
#include "lib/bridge/command_table.hpp"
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
  // game_dir is pasted between the quotes without escaping, so it must hold no quote or backslash.
  return Json::parse(
      R"({"title": "T", "profile": "p", "version": "1", "username": "Steve", "ip": "",
    "port": 25565, "directConnect": false,
    "minecraft": {"version": "1", "loader": {"type": "", "version": ""}, "exclude": []},
    "gameDir": ")" +
      game_dir + R"(", "memory": 4, "fullscreen": false, "after": "keep", "optionalMods": []})");
}

// Sends calls through a CommandTable that holds the own commands and an empty permission table.
// Each test gets its own server, folder and app, but the log recorder is shared between them.
class OwnCommands : public ::testing::Test {
 protected:
  // Several tests assert that nothing was recorded, which holds only if the recorder starts empty.
  void SetUp() override {
    RecordingLog::get().clear();
  }

  // The call's answer.
  std::optional<Answer> dispatch(std::string command, Json args, std::string window = "main") {
    // The box makes the call and collects its answer. If none comes, the failure is noted here and
    // an empty optional is returned, so callers assert on it before they dereference it.
    AnswerBox box;
    commands.dispatch(box.call(std::move(command), std::move(args), std::move(window)));
    auto answer = box.wait();
    EXPECT_TRUE(answer) << "no answer";
    return answer;
  }

  tarnwick::testing::TestServer server;  // no request may reach it
  tarnwick::testing::TempDir dir;
  RecordingApp app;
  std::shared_ptr<tarnwick::http::Client> client = tarnwick::testing::loopback_client();
  // This must stay below app and client: members are initialized in order of declaration, and both
  // are used here.
  CommandTable commands{app, PermissionTable{}, {}, own_commands(*client)};
};

TEST_F(OwnCommands, OnlyTheExactNamesAreTaken) {
  // Names are matched byte for byte, so a change of case, a space at either end, a mere prefix or
  // an empty name finds nothing.
  for (const std::string name : {"Launch", "launch ", " launch", "LAUNCH", "credential_Get",
                                 "credential_get ", "credential", ""}) {
    SCOPED_TRACE("'" + name + "'");
    // The arguments are complete, so a refusal can only come from the name.
    auto answer = dispatch(name, Json::object({{"cfg", refused_launch_request(dir.path().string())}}));
    ASSERT_TRUE(answer);
    EXPECT_EQ(*answer, reject("command " + name + " not found"));
  }
  // A plugin's name is not an own command's, whatever its word.
  auto plugin = dispatch("store.launch", Json::object({{"cfg", refused_launch_request(dir.path().string())}}));
  ASSERT_TRUE(plugin);
  // The permission table is empty, so a name with a plugin part is refused by the ACL instead of
  // being reported as not found.
  EXPECT_EQ(*plugin, reject("Command store.launch not allowed by ACL"));
  EXPECT_TRUE(RecordingLog::get().records().empty());
}

TEST_F(OwnCommands, ArgumentRefusalsArePlainStringsWithoutARecord) {
  struct Case {
    std::string command;
    Json args;
    std::string refusal;
  };
  // One text covers every payload without a cfg key: an empty object, an object with another key,
  // an array, a string and null. An array is not read as a list of positional arguments.
  const std::string kNoCfg = "invalid args `cfg` for command `launch`: command launch missing required key cfg";
  // Each refusal names the argument, the command and the reason. A missing key and a key holding
  // null are told apart, as the two credential_set cases show. With username present, the refusal
  // moves on to token.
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
                        // Starts from a request that reads well and spoils one field, so the
                        // refusal must be about the port: -1 does not fit an unsigned number.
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
    ASSERT_FALSE(answer->has_value());
    // The error is a bare JSON string, not an object with a message inside.
    EXPECT_EQ(answer->error(), Json(c.refusal));
  }
  // The log is not cleared between cases, so one check after the loop covers them all.
  EXPECT_TRUE(RecordingLog::get().records().empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OwnCommands, WindowAndClientComeFromTheShellNotThePayload) {
  // The payload carries decoys: a window that differs from the calling one, and a client entry
  // with the test server's address.
  Json args = Json::object({{"cfg", refused_launch_request(dir.path().string())},
                            {"window", "main"},
                            {"state", Json::object({{"client", server.base_url()}})}});
  auto from_unknown_window = dispatch("launch", args, "other");
  ASSERT_TRUE(from_unknown_window);
  // The refusal names "other", the window given with the call, although the payload says "main".
  EXPECT_EQ(from_unknown_window->error(), Json("window not found: other"));

  EXPECT_TRUE(RecordingLog::get().records().empty());
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(OwnCommands, ALaunchErrorIsLoggedOnceAndReachesThePageAsItsText) {
  Json object = refused_launch_request(dir.path().string());
  // The same request as a positional array. Values must stand in the order in which the reader
  // expects the fields, and the nested minecraft and loader objects are flattened in the same way.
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

  // Both shapes must get past the reader. A refused argument leaves no log record, so the record
  // expected below shows that the launch itself gave the error.
  for (const Json& cfg : {object, array}) {
    SCOPED_TRACE(cfg.dump());
    // Cleared on each pass, so that the count of one below belongs to this shape alone.
    RecordingLog::get().clear();
    auto answer = dispatch("launch", Json::object({{"cfg", cfg}, {"state", nullptr}}));
    ASSERT_TRUE(answer);
    ASSERT_FALSE(answer->has_value());
    ASSERT_TRUE(answer->error().is_string());
    const std::string text = answer->error().get<std::string>();
    const auto errors = RecordingLog::get().records_for(log::kError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].level, "ERROR");
    // The page gets the bare text, while the log gets the same text quoted and wrapped in the
    // error's kind.
    EXPECT_EQ(errors[0].message, "Error: General(" + tarnwick::debug_quoted(text) + ")");
  }
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace vv
