#include "lib/own_commands/own_commands.hpp"

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "commands/launch.hpp"
#include "error/page_rejection.hpp"
#include "http/client.hpp"
#include "lib/base/settings.hpp"
#include "lib/launch_request/config.hpp"
#include "lib/own_commands/command_arguments.hpp"
#include "lib/own_commands/credentials/credential_commands.hpp"
#include "util/utf8.hpp"

namespace vv {
namespace {

using OwnHandler = std::function<Answer(const CommandArguments& arguments, CommandContext& context)>;

// The command `name` for the table: its answer is handed over once, whatever happens inside.
PageCommand own(std::string name, CallLane lane, std::string queue, OwnHandler run) {
  CommandHandler handler = [name, run = std::move(run)](const Json& args, CommandContext& context) -> Answer {
    try {
      return run(CommandArguments{name, args}, context);
    } catch (const std::exception& error) {
      return reject(tarnwick::utf8_lossy(error.what()));
    } catch (...) {
      return reject("command " + name + " failed");
    }
  };
  return PageCommand{.name = std::move(name),
                     .handler = std::move(handler),
                     .lane = lane,
                     .queue = std::move(queue),
                     .needs_permission = false};
}

// The command `launch`: the window comes from the shell, the client and the environment from the
// start-up, `cfg` alone from the page. Failures before the command runs are the bridge's own
// texts, without a log record.
OwnHandler run_launch(std::shared_ptr<tarnwick::http::Client> client, commands::LaunchEnvironment environment) {
  return [client = std::move(client), environment = std::move(environment)](
             const CommandArguments& arguments, CommandContext& context) -> Answer {
    std::shared_ptr<Window> window = context.app.window(context.origin.window_label);
    if (!window) return reject("window not found: " + context.origin.window_label);
    auto cfg = read_argument<Config>(arguments, "cfg");
    if (!cfg) return reject(std::move(cfg.error()));

    auto launched = launch(context.app, std::move(window), std::move(*cfg), *client, environment,
                           commands::game_process(), context.stop);
    if (!launched) return std::unexpected(page_rejection(launched.error()));
    return Json(nullptr);
  };
}

// An own command on the desktop's credential store.
template <Answer (*command)(const CommandArguments&, CredentialStore&)>
Answer on_credentials(const CommandArguments& arguments, CommandContext& context) {
  return command(arguments, context.app.credentials());
}

}  // namespace

std::vector<PageCommand> own_commands(tarnwick::http::Client& client) {
  static const commands::LaunchEnvironment environment = commands::launch_environment(compiled_settings());
  return own_commands(client, environment);
}

std::vector<PageCommand> own_commands(tarnwick::http::Client& client, commands::LaunchEnvironment environment) {
  return {
      own("launch", CallLane::own, "", run_launch(client.shared_from_this(), std::move(environment))),
      own("credential_get", CallLane::queued, "credentials", on_credentials<credential_get>),
      own("credential_set", CallLane::queued, "credentials", on_credentials<credential_set>),
      own("credential_delete", CallLane::queued, "credentials", on_credentials<credential_delete>),
  };
}

}  // namespace vv
