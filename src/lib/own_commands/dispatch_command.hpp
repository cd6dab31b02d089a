#pragma once

#include <memory>

#include "commands/launch_environment.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// The application's own commands (launch and the credential commands). Takes the invocation
// over and returns true when the name is one of them; false leaves it with the caller, which
// refuses it as an unknown command. `launch` runs with `client`, the shared HTTP client, and is
// refused without one.
bool dispatch_command(Invocation& invocation, App& app,
                      std::shared_ptr<tarnwick::http::Client> client = nullptr);
// The same, with `launch` using `environment` in place of the compiled settings (test tools).
bool dispatch_command(Invocation& invocation, App& app, std::shared_ptr<tarnwick::http::Client> client,
                      const commands::LaunchEnvironment& environment);

}  // namespace vv
