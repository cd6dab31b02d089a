#include "lib/base/identity.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {

Plugin make_app_plugin() {
  const auto text = [](std::string_view value) {
    return [value](const Json&, CommandContext&) { return resolve(std::string(value)); };
  };
  return Plugin{"app",
                {
                    {"name", text(kProductName)},
                    {"version", text(kVersion)},
                    // The shell is part of the program and shares its version.
                    {"shell_version", text(kVersion)},
                }};
}

}  // namespace vv
