#pragma once

#include <functional>
#include <memory>

#include "lib/assets/asset_table.hpp"
#include "lib/base/updater_config.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/page.hpp"

namespace tarnwick::http {
class Client;
}

namespace vv {

// The shared HTTP client of the managed state at the time of a call (nullptr before the setup
// step has made it).
using ClientSource = std::function<std::shared_ptr<tarnwick::http::Client>()>;

// The back end's side of the page for the running `app`: the platform plugins behind the
// permission check (the updater's settings are the application context's, which outlives the
// handlers), the routing of every call (route_invocation; the test builds' automation commands
// first), the files of `assets`, the bridge's script followed by the opener's link-click script,
// and the events' script. The call handler owns the plugin host: when the last copy of it goes,
// the plugins write out what they still hold.
PageHandlers make_page_handlers(App& app, const UpdaterConfig& updater, AssetTable assets,
                                ClientSource client);

}  // namespace vv
