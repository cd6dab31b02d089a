#pragma once

#include <memory>
#include <stop_token>

#include "commands/game_slot.hpp"
#include "commands/launch_environment.hpp"
#include "error/app_error.hpp"
#include "lib/launch_request/config.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/window.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv {

// The page command `launch`: reads `cfg` into its plan (commands::plan_launch, whose refusals it
// answers with), installs the game, synchronises the profile, switches the optional mods and
// starts the game, then applies the behaviour after launch to `window` and leaves the game to a
// supervision task. Returns once the game has started. `client` is the application's
// shared HTTP client; download progress reaches the page as "progress" events.
//
// One launch at a time: a launch while another runs, or while the game in `slot` still runs,
// is refused at once; once the launcher is quitting, no launch starts a game. A request of `stop`
// (the launcher shuts down) ends the launch at its next step, its downloads and installer
// processors included.
AppResult<> launch(App& app, std::shared_ptr<Window> window, Config cfg,
                   tarnwick::http::Client& client, const commands::LaunchEnvironment& environment,
                   commands::GameSlot& slot = commands::game_process(), std::stop_token stop = {});

}  // namespace vv
