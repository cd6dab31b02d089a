#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {

Plugin make_unavailable_plugin(const PermissionTable& table, std::string plugin) {
  Plugin result{plugin, {}};
  // The dot keeps similar names apart: for "tray", "tray.show" gives "show", while "tray2.show" is
  // skipped.
  const std::string prefix = plugin + ".";
  for (const auto& [command, grants] : table.allowed) {
    if (!command.starts_with(prefix)) continue;
    result.commands.push_back({command.substr(prefix.size()), [command](const Json&, CommandContext&) {
                                 return reject(command + " is not available on this platform");
                               }});
  }
  return result;
}

}  // namespace vv
