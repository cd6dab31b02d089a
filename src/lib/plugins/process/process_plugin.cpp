#include "lib/base/log.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"
#include "lib/plugins/process/restart.hpp"

namespace vv {

// `restart` answers only when the program could not be replaced.
Plugin make_process_plugin(std::function<void()> before_restart) {
  return Plugin{"process",
                {{"restart", [before_restart](const Json&, CommandContext&) {
                    log::info(log::kMain, "Restarting the launcher");
                    return reject(restart_program(before_restart));
                  }}}};
}

}  // namespace vv
