#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/base/settings.hpp"
#include "lib/json.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Who may call a plugin command: windows and web views by label glob, the page's origin, and the
// command scope the call then receives.
struct Grant {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = true;           // the application's own origin; otherwise `remote` names the origin
  std::string remote;
  std::optional<int> scope;
};

struct Scope {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// The page command permissions. The data is command_permissions.json beside this file, compiled
// in; its "{makerHost}" and "{productHost}" take the compiled hosts, and "{launcherLoopback}" and
// "{apiLoopback}" become "http://127.0.0.1:PORT" of the launcher and API addresses in builds that
// allow http on the loopback (and are left out otherwise).
struct PermissionTable {
  std::map<std::string, std::vector<Grant>, std::less<>> allowed;  // "<plugin>.<command>"
  std::map<std::string, std::vector<Grant>, std::less<>> denied;
  std::map<int, Scope> scopes;
  std::map<std::string, Scope, std::less<>> global_scopes;          // by plugin
};

// The JSON text of the table as it is compiled in.
std::string_view permission_table_json();
// Reads the table text with `settings` filled in; the error names what is wrong.
std::expected<PermissionTable, std::string> read_permission_table(std::string_view json,
                                                                  const Settings& settings);
// The compiled table with the compiled settings (read once).
const PermissionTable& compiled_permission_table();

// The scope an admitted call receives.
struct Admission {
  std::vector<Json> allow;
  std::vector<Json> deny;
};

// Admits `command` ("<plugin>.<command>") from `origin`, or refuses it with
// "Command <command> not allowed by ACL".
std::expected<Admission, std::string> check_command(const PermissionTable& table,
                                                    std::string_view command, const CallOrigin& origin);

}  // namespace vv
