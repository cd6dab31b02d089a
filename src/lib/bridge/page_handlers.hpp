#pragma once

#include <vector>

#include "lib/assets/asset_table.hpp"
#include "lib/base/updater_config.hpp"
#include "lib/bridge/page_command.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/page.hpp"

namespace vv {

// The back end's side of the page for the running `app`: one table of the page's commands, the
// platform plugins behind the permission check (the updater's settings are the application
// context's, which outlives the handlers) beside the application's `own` commands, to which every
// call is handed (route_invocation; the test builds' automation commands first), the files of
// `assets`, the bridge's script followed by the opener's link-click script, and the events'
// script. The call handler owns the table: when the last copy of it goes, the plugins write out
// what they still hold.
PageHandlers make_page_handlers(App& app, const UpdaterConfig& updater, AssetTable assets,
                                std::vector<PageCommand> own);

}  // namespace vv
