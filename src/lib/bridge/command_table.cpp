/*
 * Gathers the plugins' and the application's commands into one map and turns each page call into a
 * single run of its handler. `dispatch` looks up the name, asks for permission where the command
 * needs it, packs handler, invocation and admission into a closure, and runs that on the lane the
 * command names. The registry is shared so that the updater's callback can reach the plugins'
 * shutdown steps, which run there or in the destructor, whichever comes first.
 */
#include "lib/bridge/command_table.hpp"

#include <exception>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "lib/base/tasks.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "lib/plugins/process/program_path.hpp"

namespace vv {

// The commands by name, and the plugins' shutdown steps (run once).
struct CommandTable::Registry {
  std::map<std::string, PageCommand, std::less<>> commands;
  std::vector<std::function<void()>> shutdowns;
  std::once_flag shut_down;

  void add(std::vector<Plugin> plugins) {
    for (Plugin& plugin : plugins) {
      for (PluginCommand& command : plugin.commands) {
        std::string name = plugin.name + "." + command.name;
        // Looked up before `name` is moved into the command below.
        const CallLane lane = call_lane(name);
        // The plugin's name is the queue, so all queued commands of one plugin share a lane and
        // run in the order they were called.
        add(PageCommand{.name = std::move(name),
                        .handler = std::move(command.handler),
                        .lane = lane,
                        .queue = plugin.name,
                        .needs_permission = true});
      }
      if (plugin.shutdown) shutdowns.push_back(std::move(plugin.shutdown));
    }
  }
  void add(std::vector<PageCommand> own) {
    for (PageCommand& command : own) add(std::move(command));
  }
  void add(PageCommand command) {
    std::string name = command.name;
    // `emplace` keeps the entry that is already there: of two commands with one name the first
    // added wins, and both constructors add the plugins' before the application's own.
    commands.emplace(std::move(name), std::move(command));
  }
  void shutdown() {
    // A second caller on another thread waits here until the first has finished the steps, so on
    // return they are done for both.
    std::call_once(shut_down, [this] {
      for (const auto& step : shutdowns) step();
    });
  }
};

namespace {

// The refusal of a name the table does not hold. A plugin command's name meets the permission
// check first, so that a page learns nothing of the commands beyond its grants.
std::string unknown_command_refusal(const PermissionTable& permissions, const Invocation& invocation) {
  const std::string& name = invocation.command;
  if (name.find('.') == std::string::npos) return "command " + name + " not found";
  auto admission = check_command(permissions, name, invocation.origin);
  if (!admission) return std::move(admission.error());
  return "Command " + name + " not found";
}

}  // namespace

CommandTable::CommandTable(App& app, const UpdaterConfig& updater, std::vector<PageCommand> own)
    : app_(app), permissions_(compiled_permission_table()), registry_(std::make_shared<Registry>()) {
  (void)program_path();  // the program's file as it is before any update
  // Weak, because the registry holds what the plugins supply: a shared pointer kept in one of
  // their handlers would keep the registry alive for good, and the callback must do nothing once
  // it is gone.
  std::weak_ptr<Registry> registry = registry_;
  registry_->add(make_platform_plugins(permissions_, updater, [registry] {
    if (const auto alive = registry.lock()) alive->shutdown();
  }));
  registry_->add(std::move(own));
}

CommandTable::CommandTable(App& app, PermissionTable permissions, std::vector<Plugin> plugins,
                           std::vector<PageCommand> own)
    : app_(app), permissions_(std::move(permissions)), registry_(std::make_shared<Registry>()) {
  registry_->add(std::move(plugins));
  registry_->add(std::move(own));
}

CommandTable::~CommandTable() { registry_->shutdown(); }

void CommandTable::dispatch(Invocation invocation) {
  const auto found = registry_->commands.find(invocation.command);
  if (found == registry_->commands.end()) {
    invocation.answer(reject(unknown_command_refusal(permissions_, invocation)));
    return;
  }
  const PageCommand& command = found->second;
  // Stays empty for a command that needs no permission, so its handler sees empty allow and deny
  // lists.
  Admission admission;
  if (command.needs_permission) {
    auto admitted = check_command(permissions_, invocation.command, invocation.origin);
    if (!admitted) {
      invocation.answer(reject(admitted.error()));
      return;
    }
    admission = std::move(*admitted);
  }
  // The handler is copied, since a queued task may run after the table and its registry are gone.
  // `app` is held by reference and must outlive the task.
  auto run = [&app = app_, handler = command.handler, invocation = std::move(invocation),
              admission = std::move(admission)](std::stop_token stop) mutable {
    CommandContext context{app, invocation.origin, std::move(admission.allow), std::move(admission.deny),
                           std::move(stop)};
    // This answer stands when the handler throws something other than a `std::exception`, so the
    // page's Promise is settled in that case too.
    Answer answer = reject("Command " + invocation.command + " failed");
    try {
      answer = handler(invocation.args, context);
    } catch (const std::exception& error) {
      answer = reject("Command " + invocation.command + " failed: " + error.what());
    } catch (...) {
    }
    invocation.answer(std::move(answer));
  };
  switch (command.lane) {
    case CallLane::at_once:
      // Runs on the caller's thread, the main loop's, with a token that never reports a stop, so
      // such a handler must be short.
      run(std::stop_token());
      return;
    case CallLane::queued:
      tasks().post(command.queue, std::move(run));
      return;
    case CallLane::own:
      tasks().post("", std::move(run));
      // The empty name gives each call a fresh lane, so it waits for a free worker but not for
      // other calls.
      return;
    case CallLane::apart:
      tasks().post_apart(std::move(run));
      return;
  }
}

}  // namespace vv
