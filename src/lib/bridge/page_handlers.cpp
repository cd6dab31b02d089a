/*
 * Joins the bridge, the command table and the assets into the callbacks and scripts that a page is
 * set up with. Calls flow from `call` through the automation check to the routing and the table.
 */
#include "lib/bridge/page_handlers.hpp"

#include <utility>

#include "lib/assets/serve_asset.hpp"
#include "lib/bridge/automation_commands.hpp"
#include "lib/bridge/bridge_script.hpp"
#include "lib/bridge/command_table.hpp"
#include "lib/bridge/route_invocation.hpp"
#include "lib/plugins/opener/link_click_script.hpp"

namespace vv {

PageHandlers make_page_handlers(App& app, const UpdaterConfig& updater, AssetTable assets,
                                std::vector<PageCommand> own) {
  // Shared, because copies of the call handler must all reach the same table.
  auto commands = std::make_shared<CommandTable>(app, updater, std::move(own));
  return PageHandlers{
      .call =
          [&app, commands](Invocation invocation) {
            // Must come first: it takes the invocation only when it returns true, so otherwise the
            // line below still has it whole.
            if (automation_command(invocation, app)) return;
            route_invocation(std::move(invocation), *commands);
          },
      .resource = [assets](std::string_view path) -> std::optional<PageResource> {
        auto served = serve_asset(assets, path);
        if (!served) return std::nullopt;
        return PageResource{std::move(served->bytes), std::move(served->media_type)};
      },
      .scripts = {bridge_script(), link_click_script()},
      .event_script = &emit_script,
  };
}

}  // namespace vv
