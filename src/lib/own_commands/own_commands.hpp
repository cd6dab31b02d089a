#pragma once

#include <vector>

#include "commands/launch_environment.hpp"
#include "lib/bridge/page_command.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv {

// The application's own commands, as the command table holds them: `launch`, each call in a lane
// of its own, with `client`, the shared HTTP client, and the compiled settings; and the credential
// commands, one at a time in the lane "credentials". None is subject to the page command
// permissions. An own command's failure, thrown ones included, reaches the page as its text.
std::vector<PageCommand> own_commands(tarnwick::http::Client& client);
// The same, with `launch` using `environment` in place of the compiled settings (test tools).
std::vector<PageCommand> own_commands(tarnwick::http::Client& client, commands::LaunchEnvironment environment);

}  // namespace vv
