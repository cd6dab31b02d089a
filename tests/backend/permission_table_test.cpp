#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "lib/bridge/command_table.hpp"
#include "lib/bridge/route_invocation.hpp"
#include "lib/permissions/address_scope.hpp"
#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "support/recording_app.hpp"

namespace vv {
namespace {

// The two loopback addresses differ in their port, so FetchScope can show that the port takes part
// in the match: 41001 and 41002 are admitted, 41003 is refused.
Settings test_settings(bool loopback) {
  Settings settings;
  settings.launcher_url = loopback ? "http://127.0.0.1:41001/www" : "https://launcher.product.example/www";
  settings.api_url = loopback ? "http://127.0.0.1:41002/api" : "https://product.example/api";
  settings.maker_host = "maker.example";
  settings.product_host = "product.example";
  settings.allow_http_loopback = loopback;
  return settings;
}

// A failed read is reported with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The caller then goes on with an empty table, which grants nothing.
PermissionTable table_with(bool loopback) {
  auto table = read_permission_table(permission_table_json(), test_settings(loopback));
  EXPECT_TRUE(table) << table.error();
  return table ? *table : PermissionTable{};
}

// The label and `local` vary separately, so a case can show that the right label is not enough
// when the page is not the window's own.
CallOrigin from(std::string label, bool local = true) {
  return CallOrigin{.window_label = std::move(label), .top_frame = true, .local = local};
}

TEST(PermissionTable, CommandCheck) {
  const PermissionTable table = table_with(false);
  struct Case {
    std::string command;
    CallOrigin origin;
    bool admitted;
  };
  // store.load is asked from three origins and admitted from one, which ties those refusals to the
  // origin and not to the command. The label "mainly" shows that a window is matched by its whole
  // name, not by a prefix.
  const std::vector<Case> cases{
      {"process.exit", from("main"), false},
      {"window.hide", from("main"), false},
      {"window.set_size", from("main"), false},
      {"dialog.message", from("main"), false},
      {"os.hostname", from("main"), false},
      {"nonsense", from("main"), false},
      {"", from("main"), false},
      {"store.load", from("main"), true},
      {"process.restart", from("main"), true},
      {"window.is_maximized", from("main"), true},  // granted twice
      {"updater.check", from("main"), true},        // granted twice
      {"http.fetch", from("main"), true},
      {"opener.open_url", from("main"), true},
      {"store.load", from("other"), false},
      {"store.load", from("main", false), false},
      {"window.is_maximized", from("mainly"), false},
  };
  for (const Case& test : cases) {
    const auto admission = check_command(table, test.command, test.origin);
    EXPECT_EQ(admission.has_value(), test.admitted) << test.command << " from " << test.origin.window_label;
    // The text is compared only after a real refusal: a wrong admission is already reported above
    // and has no error to read. The empty command gives "Command  not allowed by ACL", with two
    // spaces.
    if (!test.admitted && !admission) {
      EXPECT_EQ(admission.error(), "Command " + test.command + " not allowed by ACL");
    }
  }
}

// Whatever a command, only the main window's own page is granted it, and nothing is denied
// past the grants.
TEST(PermissionTable, EveryGrantIsForTheMainWindowsOwnPage) {
  const PermissionTable table = table_with(false);
  // An empty table would pass the loop below without checking anything.
  EXPECT_FALSE(table.allowed.empty());
  EXPECT_TRUE(table.denied.empty());
  for (const auto& [command, grants] : table.allowed) {
    for (const Grant& grant : grants) {
      EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << command;
      EXPECT_TRUE(grant.webviews.empty()) << command;
      EXPECT_TRUE(grant.local) << command;
    }
  }
}

// Stand-ins of the platform plugins, with the same commands and `extra` ones: each answers with
// the allow list of the scope it received, and records that it was reached.
struct ReachedCommands {
  // Guards `names`, so a handler may record from another thread than the one that asks.
  std::mutex mutex;
  std::set<std::string> names;

  bool holds(const std::string& command) {
    const std::lock_guard lock(mutex);
    return names.contains(command);
  }
};

// Takes the command names from the real plugins but none of their handlers, so routing a call here
// has no effect on the system. The handlers keep a reference to `reached`, which must outlive
// every table built from the result.
std::vector<Plugin> recording_plugins(const PermissionTable& table,
                                      const std::vector<std::string>& extra,
                                      ReachedCommands& reached) {
  std::map<std::string, std::vector<std::string>> commands;  // plugin -> command words
  const UpdaterConfig updater;
  for (const Plugin& plugin : make_platform_plugins(table, updater, [] {}))
    for (const PluginCommand& command : plugin.commands) commands[plugin.name].push_back(command.name);
  for (const std::string& command : extra) {
    // Splits at the first dot: "window.set_size" becomes plugin "window" and word "set_size". An
    // extra name needs its dot; without one, npos + 1 wraps to 0 and the whole name would serve as
    // both parts.
    const std::size_t dot = command.find('.');
    commands[command.substr(0, dot)].push_back(command.substr(dot + 1));
  }
  std::vector<Plugin> plugins;
  for (const auto& [plugin, words] : commands) {
    Plugin stand_in{.name = plugin, .commands = {}};
    for (const std::string& word : words) {
      stand_in.commands.push_back(
          {word, [&reached, name = plugin + "." + word](const Json&, CommandContext& context) -> Answer {
             {
               const std::lock_guard lock(reached.mutex);
               reached.names.insert(name);
             }
             // Sending the allow list back as the answer lets the test compare the scope after it
             // went through the routing.
             return Json(context.allow);
           }});
    }
    plugins.push_back(std::move(stand_in));
  }
  return plugins;
}

// One page call from the main window's own page through the real routing.
Answer route(const std::string& command, CommandTable& commands) {
  testing::AnswerBox box;
  route_invocation(box.call(command, Json::object()), commands);
  // The time limit turns a lost answer into a failure instead of a test that hangs.
  const auto answer = box.wait(std::chrono::seconds(10));
  EXPECT_TRUE(answer) << command << " got no answer";
  // This text differs from the ACL refusals, so a missing answer cannot pass for an expected one.
  return answer.value_or(reject("no answer"));
}

// Each command of the platform plugins reaches its handler through its permission, with its
// scope, and without it is refused on the way; commands that the table does not grant are refused
// although a handler is there.
TEST(PermissionTable, ACommandIsReachedOnlyThroughItsPermission) {
  const PermissionTable table = table_with(false);
  const std::vector<std::string> not_granted{"process.exit", "window.hide", "window.set_size",
                                             "dialog.message", "os.hostname", "fs.write_file"};
  // Arrays compare in order, so these entries must stand in the order of the table's scope. The
  // maker's host has only a wildcard entry, while the product's host is listed both bare and with
  // a wildcard.
  const Json fetch_hosts = Json::parse(R"([{"url": "https://*.maker.example"},
      {"url": "https://product.example"}, {"url": "https://*.product.example"}])");
  const Json opener_addresses = Json::parse(
      R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])");
  testing::RecordingApp app;
  // Declared before the CommandTable whose handlers refer to it, so it is destroyed after it.
  ReachedCommands reached;
  CommandTable granted(app, table, recording_plugins(table, not_granted, reached));

  std::vector<std::string> commands;
  // No extra names are passed here, so the list holds just the platform plugins' own commands.
  for (const Plugin& plugin : recording_plugins(table, {}, reached))
    for (const PluginCommand& command : plugin.commands) commands.push_back(plugin.name + "." + command.name);
  ASSERT_FALSE(commands.empty());
  for (const std::string& command : commands) {
    SCOPED_TRACE(command);
    const Answer answer = route(command, granted);
    ASSERT_TRUE(answer) << answer.error();
    EXPECT_TRUE(reached.holds(command));
    // http.fetch must receive the hosts, opener.open_url the address patterns, and a command such
    // as store.load an empty list.
    const Json expected_scope = command.starts_with("http.")     ? fetch_hosts
                                : command.starts_with("opener.") ? opener_addresses
                                                                 : Json::array();
    EXPECT_EQ(*answer, expected_scope);
  }

  for (const std::string& command : commands) {
    SCOPED_TRACE(command + " without its permission");
    // Each round starts from a fresh copy, so exactly one command lacks its entry.
    PermissionTable without = table;
    without.allowed.erase(command);
    // `reached` already holds this command from the loop above, so a new recorder is needed to
    // show that the handler was not run.
    ReachedCommands reached_without;
    CommandTable host(app, std::move(without), recording_plugins(table, {}, reached_without));
    EXPECT_EQ(route(command, host), reject("Command " + command + " not allowed by ACL"));
    EXPECT_FALSE(reached_without.holds(command));
  }

  for (const std::string& command : not_granted) {
    SCOPED_TRACE(command + ", not granted");
    EXPECT_EQ(route(command, granted), reject("Command " + command + " not allowed by ACL"));
    EXPECT_FALSE(reached.holds(command));
  }
}

// Comparing the two sets fails in both directions: for a handler that no entry grants and for an
// entry that no handler serves.
TEST(PermissionTable, EveryCommandHasItsHandlerAndNoHandlerLacksAnEntry) {
  const PermissionTable table = table_with(false);
  std::set<std::string> handled;
  // A default configuration is enough, since only the names are read and no handler runs.
  const UpdaterConfig updater;
  for (const Plugin& plugin : make_platform_plugins(table, updater, [] {}))
    for (const PluginCommand& command : plugin.commands) handled.insert(plugin.name + "." + command.name);
  std::set<std::string> listed;
  for (const auto& [command, grants] : table.allowed) listed.insert(command);
  EXPECT_EQ(handled, listed);
}

TEST(PermissionTable, FetchScope) {
  struct Case {
    bool loopback_build;
    std::string url;
    bool admitted;
  };
  // The refused rows place an allowed host where it is not the host of the address: in the path,
  // in the query, before an @, or as the front or tail of a longer name. The row with a backslash
  // is one on which URL parsers disagree about where the host ends. Scheme and host ignore letter
  // case, and an unlisted port is refused.
  const std::vector<Case> cases{
      {false, "https://product.example/api/auth/verify", true},
      {false, "https://launcher.product.example/www/BrinmoorLauncherV2/news.json", true},
      {false, "https://deep.sub.product.example/x?y#z", true},
      {false, "https://www.maker.example/", true},
      {false, "HTTPS://PRODUCT.EXAMPLE/api", true},
      {false, "http://product.example/api/auth/verify", false},
      {false, "http://launcher.product.example/www/BrinmoorLauncherV2/news.json", false},
      {false, "https://maker.example/", false},             // the maker's bare domain
      {false, "https://evil.example/x.product.example", false},
      {false, "https://product.example@evil.example/", false},
      {false, "https://evil.example/?https://product.example", false},
      {false, "https://product.example.evil.example/", false},
      {false, "https://evilproduct.example/", false},
      {false, "https://product.example:8443/api", false},
      {false, "https://evil.example\\@product.example/", false},
      {false, " https://product.example/", false},
      {false, "product.example/api", false},
      {false, "http://127.0.0.1:41001/www/x", false},
      {true, "http://127.0.0.1:41001/www/BrinmoorLauncherV2/config.json", true},
      {true, "http://127.0.0.1:41002/api/auth/verify", true},
      {true, "http://127.0.0.1:41003/api", false},
      {true, "http://localhost:41001/www", false},
      {true, "https://product.example/api", true},
  };
  for (const Case& test : cases) {
    // The scope depends on the settings, so each row reads its own table. The last row shows that
    // a loopback build still admits the product's https host.
    const PermissionTable table = table_with(test.loopback_build);
    const auto admission = check_command(table, "http.fetch", from("main"));
    ASSERT_TRUE(admission);
    EXPECT_EQ(AddressScope(admission->allow, admission->deny).admits(test.url), test.admitted) << test.url;
  }
}

TEST(PermissionTable, OpenerScope) {
  const PermissionTable table = table_with(false);
  const auto admission = check_command(table, "opener.open_url", from("main"));
  ASSERT_TRUE(admission);
  const AddressScope scope(admission->allow, admission->deny);
  const std::vector<std::pair<std::string, bool>> cases{
      {"mailto:contact@product.example", true}, {"tel:+33100000000", true},
      {"https://anywhere.example/page", true},   {"http://localhost:8080/x", true},
      {"file:///etc/passwd", false},             {"javascript:alert(1)", false},
      {"ftp://files.example/", false},           {"smb://share/x", false},
      {"/etc/passwd", false},                    {"", false},
  };
  for (const auto& [url, admitted] : cases) EXPECT_EQ(scope.admits(url), admitted) << url;
}

TEST(PermissionTable, EmptyAllowListAdmitsNothingAndDenyWins) {
  EXPECT_FALSE(AddressScope({}, {}).admits("https://product.example/"));
  // bad.product.example matches both lists and is refused; good.product.example matches the allow
  // list alone.
  const AddressScope scope({Json{{"url", "https://*.product.example"}}},
                           {Json{{"url", "https://bad.product.example"}}});
  EXPECT_TRUE(scope.admits("https://good.product.example/"));
  EXPECT_FALSE(scope.admits("https://bad.product.example/"));
}

}  // namespace
}  // namespace vv
