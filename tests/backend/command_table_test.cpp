#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>

#include <sstream>

#include "lib/bridge/command_table.hpp"
#include "lib/plugins/command_args.hpp"
#include "plugin_test_app.hpp"

namespace vv {
namespace {

using plugin_testing::RecordingApp;

// The future carries the first answer, the counter the number of answers. The counter is shared
// with the callback, which may run on another thread and after the dispatch has returned.
struct Outcome {
  std::future<Answer> answer;
  std::shared_ptr<std::atomic<int>> answers = std::make_shared<std::atomic<int>>(0);
};

// Sends one command and returns without waiting. The callback owns a share of the promise and of
// the counter, so both stay alive for as long as an answer may still come.
Outcome dispatch(CommandTable& host, std::string command, Json args = Json::object(),
                 CallOrigin origin = plugin_testing::main_origin()) {
  auto promise = std::make_shared<std::promise<Answer>>();
  Outcome outcome{promise->get_future()};
  host.dispatch(Invocation{std::move(command), std::move(args), std::move(origin),
                           [promise, count = outcome.answers](Answer answer) {
                             // Setting a promise a second time throws, so only the first answer
                             // sets it; later ones are just counted and left for settle to report.
                             if (++*count == 1) promise->set_value(std::move(answer));
                           }});
  return outcome;
}

// May be called once for each Outcome, because get empties the future.
Answer settle(Outcome& outcome) {
  EXPECT_EQ(outcome.answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Answer answer = outcome.answer.get();
  // Gives a second answer a short time to arrive before the count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(*outcome.answers, 1);
  return answer;
}

// The updater's settings as the application context holds them.
const UpdaterConfig& updater_settings() {
  // Built on the first call and kept until the program ends, so the returned reference stays
  // valid.
  static const UpdaterConfig settings{.endpoints = {"https://launcher.example/www/BrinmoorLauncherV2/config.json"},
                                      .pubkey = ""};
  return settings;
}

// Permissions for the probe plugin: the window "main" may call three of its commands from local
// content. "probe.hide" is left out on purpose to be refused.
PermissionTable small_table() {
  const Grant main{.windows = {"main"}, .webviews = {}, .local = true, .remote = {}, .scope = std::nullopt};
  PermissionTable table;
  table.allowed["probe.where"] = {main};
  table.allowed["probe.throws"] = {main};
  // Two grants for one command: a plain one, and one that points to scope 7 in the table's scopes.
  table.allowed["probe.scoped"] = {main, Grant{main.windows, {}, true, {}, 7}};
  // A scope holds its allowed entries first and its denied ones second.
  table.scopes[7] = Scope{{Json{{"url", "https://a.example"}}}, {Json{{"url", "https://b.example"}}}};
  table.global_scopes["probe"] = Scope{{Json{{"url", "mailto:*"}}}, {}};
  return table;
}

// Each handler exposes one thing to the tests: where it ran and with what, what happens when it
// throws, and which scope it was given.
Plugin probe_plugin() {
  return Plugin{"probe",
                {{"where", [](const Json& args, CommandContext& context) {
                    // A thread id can be streamed but not put into JSON, so it travels as text.
                    std::ostringstream thread;
                    thread << std::this_thread::get_id();
                    return resolve(Json{{"thread", thread.str()}, {"args", args},
                                        {"window", context.origin.window_label}});
                  }},
                 {"throws", [](const Json& args, CommandContext&) -> Answer {
                    // The tests send no such key, so at throws here and no answer is resolved.
                    return resolve(args.at("missing"));
                  }},
                 {"scoped", [](const Json&, CommandContext& context) {
                    return resolve(Json{{"allow", context.allow}, {"deny", context.deny}});
                  }}}};
}

TEST(CommandTable, RoutesAdmittedCommandsToTheirPluginOnAWorkerThread) {
  RecordingApp app;
  CommandTable host(app, small_table(), {probe_plugin()});
  auto outcome = dispatch(host, "probe.where", Json{{"x", 1}});
  const Answer answer = settle(outcome);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["args"], (Json{{"x", 1}}));
  EXPECT_EQ((*answer)["window"], "main");
  std::ostringstream here;
  here << std::this_thread::get_id();
  // This thread waited inside settle and is still running, so its id cannot have been reused by
  // the worker.
  EXPECT_NE((*answer)["thread"], here.str());
}

// The rows fail in different ways: a command without a grant, a window other than "main", an
// origin the grant does not cover, and a handler that throws. Only the start of the text is
// compared because the end of the last one comes from the exception.
TEST(CommandTable, RefusalsAndFailuresAnswerOnceWithAText) {
  RecordingApp app;
  CommandTable host(app, small_table(), {probe_plugin()});
  struct Case {
    std::string command;
    CallOrigin origin;
    std::string text_start;
  };
  const std::vector<Case> cases{
      {"probe.hide", plugin_testing::main_origin(), "Command probe.hide not allowed by ACL"},
      {"probe.where", CallOrigin{"other", true, true}, "Command probe.where not allowed by ACL"},
      {"probe.where", CallOrigin{"main", true, false}, "Command probe.where not allowed by ACL"},
      {"probe.throws", plugin_testing::main_origin(), "Command probe.throws failed: "},
  };
  for (const Case& test : cases) {
    auto outcome = dispatch(host, test.command, Json::object(), test.origin);
    const Answer answer = settle(outcome);
    ASSERT_FALSE(answer) << test.command;
    ASSERT_TRUE(answer.error().is_string());
    EXPECT_TRUE(answer.error().get<std::string>().starts_with(test.text_start)) << answer.error();
  }
}

// The application's own commands stand in the same table: no permission admits them, and a name
// the table does not hold is refused as the shell refuses it, a plugin's by its permission first.
TEST(CommandTable, OwnCommandsStandBesideThePluginsWithoutAPermission) {
  RecordingApp app;
  PermissionTable table = small_table();
  // Grants a command that the plugin does not have. It passes the permission check and fails at
  // the look-up, unlike "probe.missing", which is already refused for lack of a grant.
  table.allowed["probe.unhandled"] = table.allowed["probe.where"];
  // Reuses the probe's first handler, so the answer has the same shape as for a plugin command.
  // small_table has no entry for this name, so only needs_permission lets it through.
  const PageCommand own{.name = "own_where",
                        .handler = probe_plugin().commands[0].handler,
                        .lane = CallLane::queued,
                        .queue = "own",
                        .needs_permission = false};
  CommandTable host(app, std::move(table), {probe_plugin()}, {own});
  auto reached = dispatch(host, "own_where", Json{{"x", 2}});
  const Answer answer = settle(reached);
  ASSERT_TRUE(answer) << answer.error();
  EXPECT_EQ((*answer)["args"], (Json{{"x", 2}}));
  const std::vector<std::pair<std::string, std::string>> refused{
      {"probe.unhandled", "Command probe.unhandled not found"},
      {"probe.missing", "Command probe.missing not allowed by ACL"},
      {"own_missing", "command own_missing not found"},
      {"own_where.x", "Command own_where.x not allowed by ACL"},
  };
  // A dot in the name makes it a plugin command: "own_where.x" is refused by permission although
  // "own_where" exists, while "own_missing" has no dot and is simply not found.
  for (const auto& [command, text] : refused) {
    auto outcome = dispatch(host, command);
    EXPECT_EQ(settle(outcome), reject(text)) << command;
  }
}

// The handler sees both sources joined: the grant's scope 7 first, then what the plugin has
// globally. So allow holds a.example followed by "mailto:*", and deny holds b.example alone, as
// the global scope denies nothing.
TEST(CommandTable, HandsTheGrantedScopeAndThePluginsGlobalScope) {
  RecordingApp app;
  CommandTable host(app, small_table(), {probe_plugin()});
  auto outcome = dispatch(host, "probe.scoped");
  const Answer answer = settle(outcome);
  ASSERT_TRUE(answer);
  EXPECT_EQ((*answer)["allow"], Json::parse(R"([{"url": "https://a.example"}, {"url": "mailto:*"}])"));
  EXPECT_EQ((*answer)["deny"], Json::parse(R"([{"url": "https://b.example"}])"));
}

// No permissions or plugins are passed, so the compiled ones apply. The refusals come from
// different depths: "process.exit" fails on its permission, while "menu.new", "log.write" and
// "store.get" are refused with texts about the command or its arguments.
TEST(CommandTable, CompiledTableServesThePlatformPlugins) {
  RecordingApp app;
  CommandTable host(app, updater_settings());
  struct Case {
    std::string command;
    Json args;
    Answer expected;
  };
  const std::vector<Case> cases{
      {"app.name", {}, Json("VovivereVU")},
      {"app.version", {}, Json("1.0.0")},
      {"os.platform", {}, Json("linux")},
      {"event.listen", Json{{"event", "progress"}}, Json()},
      {"event.unlisten", Json{{"event", "crash"}}, Json()},
      {"window.is_fullscreen", {}, Json(false)},
      {"path.join", Json{{"paths", {"/a", "b", "c.json"}}}, Json("/a/b/c.json")},
      {"process.exit", {}, reject("Command process.exit not allowed by ACL")},
      {"window.hide", {}, reject("Command window.hide not allowed by ACL")},
      {"menu.new", {}, reject("menu.new is not available on this platform")},
      {"log.write", Json{{"level", "loud"}, {"message", "x"}}, reject("unknown log level: loud")},
      {"store.get", Json{{"key", "user"}}, reject("invalid args `rid`: missing required key")},
  };
  // Rows with empty braces send a null value and not an empty object, so commands without
  // arguments must accept null.
  for (const Case& test : cases) {
    auto outcome = dispatch(host, test.command, test.args);
    EXPECT_EQ(settle(outcome), test.expected) << test.command;
  }
}

TEST(CommandTable, WindowCommandsReachTheCallingWindow) {
  RecordingApp app;
  CommandTable host(app, updater_settings());
  for (const auto& [command, args] : std::vector<std::pair<std::string, Json>>{
           {"window.minimize", {}}, {"window.toggle_maximize", {}}, {"window.internal_toggle_maximize", {}},
           {"window.set_fullscreen", Json{{"value", true}}}, {"window.start_dragging", {}}, {"window.close", {}}}) {
    // Each command is settled before the next is sent. Handlers run on other threads, so sending
    // them all at once would leave the recorded order open.
    auto outcome = dispatch(host, command, args);
    EXPECT_EQ(settle(outcome), Answer(Json())) << command;
  }
  // "toggle_maximize" is expected twice because the internal variant ends in the same window call.
  EXPECT_EQ(app.recording_window("main")->calls(),
            (std::vector<std::string>{"minimize", "toggle_maximize", "toggle_maximize", "fullscreen on",
                                      "start_dragging", "close"}));
}

}  // namespace
}  // namespace vv
