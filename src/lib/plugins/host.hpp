#pragma once

#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Routes a plugin command ("<plugin>.<command>") to its plugin after the permission check;
// refusals are plain JSON strings.
class PluginHost {
 public:
  explicit PluginHost(App& app);
  ~PluginHost();
  PluginHost(const PluginHost&) = delete;
  PluginHost& operator=(const PluginHost&) = delete;

  // Called on the main loop's thread; answers on any thread, exactly once.
  void dispatch(Invocation invocation);

 private:
  App& app_;
};

}  // namespace vv
