#include "lib/plugins/host.hpp"

#include <string>

namespace vv {

PluginHost::PluginHost(App& app) : app_(app) {}
PluginHost::~PluginHost() = default;

// No plugin is admitted yet.
void PluginHost::dispatch(Invocation invocation) {
  (void)app_;
  invocation.answer(reject("Command " + invocation.command + " not allowed by ACL"));
}

}  // namespace vv
