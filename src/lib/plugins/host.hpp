#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "lib/base/updater_config.hpp"
#include "lib/permissions/permission_table.hpp"
#include "lib/plugins/plugin.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Routes a plugin command ("<plugin>.<command>") to its plugin after the permission check;
// refusals are plain JSON strings. Each admitted command runs on the back end's task runner in
// the lane `call_lane` names for it (or at once, for the few that never queue, or on a thread
// apart, for a request that waits on the network).
class PluginHost {
 public:
  // The platform plugins under the compiled permission table; the updater's settings are the
  // application context's, which outlives the host.
  PluginHost(App& app, const UpdaterConfig& updater);
  // `plugins` under `table` (tests).
  PluginHost(App& app, PermissionTable table, std::vector<Plugin> plugins);
  // Writes what the plugins still hold (pending store changes) and stops their threads.
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Called on the main loop's thread; answers on any thread, exactly once.
  void dispatch(Invocation invocation);

 private:
  struct Registry;
  App& app_;
  PermissionTable table_;
  std::shared_ptr<Registry> registry_;
};

}  // namespace vv
