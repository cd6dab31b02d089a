#include "lib/own_commands/dispatch_command.hpp"

#include <array>
#include <exception>
#include <string_view>
#include <utility>

#include "commands/launch.hpp"
#include "error/page_rejection.hpp"
#include "lib/base/settings.hpp"
#include "lib/base/tasks.hpp"
#include "lib/launch_request/config.hpp"
#include "lib/own_commands/command_arguments.hpp"
#include "lib/own_commands/credentials/credential_commands.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

// What an own command runs with besides its invocation.
struct CommandContext {
  App& app;
  std::shared_ptr<tarnwick::http::Client> client;
  const commands::LaunchEnvironment& environment;
};

// The command `launch`: the window comes from the shell, the client from the managed state, `cfg`
// alone from the page. Failures before the command runs are the bridge's own texts, without a
// log record.
Answer run_launch(const Invocation& invocation, const CommandContext& context, std::stop_token stop) {
  App& app = context.app;
  std::shared_ptr<Window> window = app.window(invocation.origin.window_label);
  if (!window) return reject("window not found: " + invocation.origin.window_label);
  std::shared_ptr<tarnwick::http::Client> client = context.client;
  if (!client) return reject("state not managed for command launch: the shared HTTP client");
  auto cfg = read_argument<Config>(invocation, "cfg");
  if (!cfg) return reject(std::move(cfg.error()));

  auto launched = launch(app, std::move(window), std::move(*cfg), std::move(client), context.environment,
                         commands::game_process(), std::move(stop));
  if (!launched) return std::unexpected(page_rejection(launched.error()));
  return Json(nullptr);
}

using OwnCommand = Answer (*)(const Invocation&, const CommandContext&, std::stop_token);

// `lane`: the runner's lane of the command's calls; empty for a lane of each call's own.
struct OwnCommandEntry {
  std::string_view name;
  OwnCommand run;
  std::string_view lane;
};

// An own command on the desktop's credential store.
template <Answer (*command)(const Invocation&, CredentialStore&)>
Answer on_credentials(const Invocation& invocation, const CommandContext& context, std::stop_token) {
  return command(invocation, context.app.credentials());
}

const std::array<OwnCommandEntry, 4> kOwnCommands = {{
    {"launch", run_launch, ""},
    {"credential_get", on_credentials<credential_get>, "credentials"},
    {"credential_set", on_credentials<credential_set>, "credentials"},
    {"credential_delete", on_credentials<credential_delete>, "credentials"},
}};

// Runs the command and hands its answer over once, whatever happens inside.
void answer_with(const OwnCommand run, Invocation& invocation, const CommandContext& context,
                 std::stop_token stop) {
  Answer answer = [&]() -> Answer {
    try {
      return run(invocation, context, std::move(stop));
    } catch (const std::exception& error) {
      return reject(tarnwick::utf8_lossy(error.what()));
    } catch (...) {
      return reject("command " + invocation.command + " failed");
    }
  }();
  invocation.answer(std::move(answer));
}

}  // namespace

bool dispatch_command(Invocation& invocation, App& app, std::shared_ptr<tarnwick::http::Client> client) {
  static const commands::LaunchEnvironment environment = commands::launch_environment(compiled_settings());
  return dispatch_command(invocation, app, std::move(client), environment);
}

bool dispatch_command(Invocation& invocation, App& app, std::shared_ptr<tarnwick::http::Client> client,
                      const commands::LaunchEnvironment& environment) {
  for (const OwnCommandEntry& entry : kOwnCommands) {
    if (entry.name != invocation.command) continue;
    tasks().post(std::string(entry.lane),
                 [run = entry.run, invocation = std::move(invocation), &app, client, environment](std::stop_token stop) mutable {
                   answer_with(run, invocation, CommandContext{app, client, environment}, std::move(stop));
                 });
    return true;
  }
  return false;
}

}  // namespace vv
