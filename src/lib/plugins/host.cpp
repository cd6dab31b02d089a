/*
 * Collects the plugins' handlers into one map keyed "<plugin>.<command>" and runs invocations
 * through it. A dispatch checks permission, finds the handler, packs everything the call needs
 * into a closure and hands that to the lane chosen for the command. The shutdown steps sit in the
 * same registry and can be triggered by the destructor or by the callback given to the platform
 * plugins, whichever comes first.
 */
#include "lib/plugins/host.hpp"

#include <exception>
#include <mutex>
#include <string>

#include "lib/base/tasks.hpp"
#include "lib/plugins/call_lanes.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "lib/plugins/process/program_path.hpp"

namespace vv {

// The plugins' handlers by identifier, and their shutdown steps (run once).
struct PluginHost::Registry {
  std::map<std::string, CommandHandler, std::less<>> handlers;
  std::vector<std::function<void()>> shutdowns;
  std::once_flag shut_down;

  void add(std::vector<Plugin> plugins) {
    for (Plugin& plugin : plugins) {
      // emplace keeps an existing entry, so when two commands share an identifier the first one
      // added stays.
      for (PluginCommand& command : plugin.commands)
        handlers.emplace(plugin.name + "." + command.name, std::move(command.handler));
      if (plugin.shutdown) shutdowns.push_back(std::move(plugin.shutdown));
    }
  }
  void shutdown() {
    // A second caller that arrives while the steps are running waits for them to finish.
    std::call_once(shut_down, [this] {
      for (const auto& step : shutdowns) step();
    });
  }
};

PluginHost::PluginHost(App& app, const UpdaterConfig& updater)
    : app_(app), table_(compiled_permission_table()), registry_(std::make_shared<Registry>()) {
  (void)program_path();  // the program's file as it is before any update
  // Weak because the callback may be kept by a handler inside the registry; a shared pointer there
  // would form a cycle and the registry would never be freed.
  std::weak_ptr<Registry> registry = registry_;
  registry_->add(make_platform_plugins(table_, updater, [registry] {
    if (const auto alive = registry.lock()) alive->shutdown();
  }));
}

PluginHost::PluginHost(App& app, PermissionTable table, std::vector<Plugin> plugins)
    : app_(app), table_(std::move(table)), registry_(std::make_shared<Registry>()) {
  registry_->add(std::move(plugins));
}

PluginHost::~PluginHost() { registry_->shutdown(); }

void PluginHost::dispatch(Invocation invocation) {
  // Permission comes before the lookup, so a refused command gets the refusal even if no handler
  // has its name.
  auto admission = check_command(table_, invocation.command, invocation.origin);
  if (!admission) {
    invocation.answer(reject(admission.error()));
    return;
  }
  const auto handler = registry_->handlers.find(invocation.command);
  if (handler == registry_->handlers.end()) {
    invocation.answer(reject("Command " + invocation.command + " not found"));
    return;
  }
  const CallLane lane = call_lane(invocation.command);
  // "discord.start" gives "discord", the queue's name in the plugin lane. It must be taken here,
  // before the invocation is moved into the closure.
  std::string plugin = invocation.command.substr(0, invocation.command.find('.'));
  auto run = [&app = app_, handler = handler->second, invocation = std::move(invocation),
              admission = std::move(*admission)](std::stop_token stop) mutable {
    CommandContext context{app, invocation.origin, std::move(admission.allow), std::move(admission.deny),
                           std::move(stop)};
    // This answer stands when a handler throws something other than a std::exception, so the page
    // still gets a reply.
    Answer answer = reject("Command " + invocation.command + " failed");
    try {
      answer = handler(invocation.args, context);
    } catch (const std::exception& error) {
      answer = reject("Command " + invocation.command + " failed: " + error.what());
    } catch (...) {
    }
    invocation.answer(std::move(answer));
  };
  switch (lane) {
    case CallLane::at_once:
      // A default stop token has no stop source, so a command run at once cannot be asked to stop.
      run(std::stop_token());
      return;
    case CallLane::plugin:
      tasks().post(std::move(plugin), std::move(run));
      return;
    case CallLane::own:
      tasks().post("", std::move(run));
      return;
    case CallLane::apart:
      tasks().post_apart(std::move(run));
      return;
  }
}

}  // namespace vv
