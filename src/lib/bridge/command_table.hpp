#pragma once

#include <memory>
#include <vector>

#include "lib/base/updater_config.hpp"
#include "lib/bridge/page_command.hpp"
#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/plugin.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Every command the page can call, by name: the plugins' commands ("<plugin>.<command>") and the
// application's own. A plugin's command runs only once the permission check admits it; each
// admitted call runs on the back end's task runner in its command's lane (or at once, for the few
// that never queue, or on a thread apart, for a request that waits on the network). Refusals are
// plain JSON strings: an unknown plugin command is refused by the permission check where it
// refuses, else with "Command <name> not found"; any other unknown name with
// "command <name> not found".
class CommandTable {
 public:
  // The platform plugins under the compiled permission table beside `own`; the updater's settings
  // are the application context's, which outlives the table.
  CommandTable(App& app, const UpdaterConfig& updater, std::vector<PageCommand> own = {});
  // `plugins` under `permissions` beside `own` (tests).
  CommandTable(App& app, PermissionTable permissions, std::vector<Plugin> plugins,
               std::vector<PageCommand> own = {});
  // Writes what the plugins still hold (pending store changes) and stops their threads.
  ~CommandTable();
  CommandTable(const CommandTable&) = delete;
  CommandTable& operator=(const CommandTable&) = delete;

  // Called on the main loop's thread; answers on any thread, exactly once.
  void dispatch(Invocation invocation);

 private:
  struct Registry;
  App& app_;
  PermissionTable permissions_;
  std::shared_ptr<Registry> registry_;
};

}  // namespace vv
