#include <gtest/gtest.h>

#include <set>

#include "lib/permissions/address_scope.hpp"
#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

Settings test_settings(bool loopback) {
  Settings settings;
  settings.launcher_url = loopback ? "http://127.0.0.1:41001/www" : "https://launcher.product.example/www";
  settings.api_url = loopback ? "http://127.0.0.1:41002/api" : "https://product.example/api";
  settings.maker_host = "maker.example";
  settings.product_host = "product.example";
  settings.allow_http_loopback = loopback;
  return settings;
}

PermissionTable table_with(bool loopback) {
  auto table = read_permission_table(permission_table_json(), test_settings(loopback));
  EXPECT_TRUE(table) << table.error();
  return table ? *table : PermissionTable{};
}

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
    if (!test.admitted && !admission) {
      EXPECT_EQ(admission.error(), "Command " + test.command + " not allowed by ACL");
    }
  }
}

TEST(PermissionTable, ContentOfTheTable) {
  const PermissionTable table = table_with(false);
  EXPECT_EQ(table.allowed.size(), 132u);
  EXPECT_TRUE(table.denied.empty());
  for (const auto& [command, grants] : table.allowed) {
    const bool twice = command.starts_with("updater.") || command == "window.is_maximized" ||
                       command.starts_with("http.");
    EXPECT_EQ(grants.size(), twice ? 2u : 1u) << command;
    for (const Grant& grant : grants) {
      EXPECT_EQ(grant.windows, std::vector<std::string>{"main"}) << command;
      EXPECT_TRUE(grant.webviews.empty()) << command;
      EXPECT_TRUE(grant.local) << command;
      EXPECT_EQ(grant.scope.has_value(), command.starts_with("http.") && &grant == &grants.back()) << command;
    }
  }
  const std::vector<std::string> fetch{"http.fetch", "http.fetch_cancel", "http.fetch_read_body", "http.fetch_send"};
  for (std::size_t i = 0; i < fetch.size(); ++i) {
    EXPECT_EQ(table.allowed.at(fetch[i]).back().scope, static_cast<int>(i + 1));
    const Scope& scope = table.scopes.at(static_cast<int>(i + 1));
    EXPECT_EQ(Json(scope.allow), Json::parse(R"([{"url": "https://*.maker.example"},
        {"url": "https://product.example"}, {"url": "https://*.product.example"}])"));
    EXPECT_TRUE(scope.deny.empty());
  }
  EXPECT_EQ(Json(table.global_scopes.at("opener").allow),
            Json::parse(R"([{"url": "mailto:*"}, {"url": "tel:*"}, {"url": "http://*"}, {"url": "https://*"}])"));
  const std::map<std::string, std::size_t> counts{
      {"app", 3},  {"dialog", 4},  {"discord", 5},    {"event", 4}, {"fs", 1},   {"http", 4},
      {"image", 5}, {"log", 1},    {"menu", 22},      {"opener", 2}, {"os", 7},   {"path", 8},
      {"process", 1}, {"resources", 1}, {"store", 14}, {"sysinfo", 1}, {"tray", 11}, {"updater", 4},
      {"webview", 4}, {"window", 30}};
  std::map<std::string, std::size_t> found;
  for (const auto& [command, grants] : table.allowed) ++found[command.substr(0, command.find('.'))];
  EXPECT_EQ(found, counts);
}

TEST(PermissionTable, EveryCommandHasItsHandlerAndNoHandlerLacksAnEntry) {
  const PermissionTable table = table_with(false);
  std::set<std::string> handled;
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
  const AddressScope scope({Json{{"url", "https://*.product.example"}}},
                           {Json{{"url", "https://bad.product.example"}}});
  EXPECT_TRUE(scope.admits("https://good.product.example/"));
  EXPECT_FALSE(scope.admits("https://bad.product.example/"));
}

}  // namespace
}  // namespace vv
