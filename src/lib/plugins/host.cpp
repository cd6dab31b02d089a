#include "lib/plugins/host.hpp"

#include <format>

namespace vv {

PluginHost::PluginHost(App& app) : app_(app) {}
PluginHost::~PluginHost() = default;

// No plugin is admitted yet.
void PluginHost::dispatch(Invocation invocation) {
  (void)app_;
  invocation.answer(reject(std::format("Command {} not allowed by ACL", invocation.command)));
}

}  // namespace vv
