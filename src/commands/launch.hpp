#pragma once

#include <memory>

#include "error/app_error.hpp"
#include "lib/launch_request/config.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/window.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv {

// The page command `launch`: installs the game, synchronises the profile, switches the optional
// mods and starts the game, then applies the behaviour after launch to `window`. Returns once
// the game has started. `client` is the application's shared HTTP client.
AppResult<> launch(App& app, std::shared_ptr<Window> window, Config cfg,
                   std::shared_ptr<tarnwick::http::Client> client);

}  // namespace vv
