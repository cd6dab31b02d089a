#include "lib/base/log.hpp"
#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

// The page's records go to the log's targets under their own target name.
constexpr std::string_view kPageTarget = "webview";

Answer write(const Json& args, CommandContext&) {
  auto level = required_arg<std::string>(args, "level");
  if (!level) return reject(level.error());
  auto message = required_arg<std::string>(args, "message");
  if (!message) return reject(message.error());
  if (*level == "info") log::info(kPageTarget, *message);
  else if (*level == "error") log::error(kPageTarget, *message);
  else if (*level == "warn") log::warn(kPageTarget, *message);
  else if (*level == "debug" || *level == "trace") {}  // below the log's level
  else return reject("unknown log level: " + *level);
  return resolve();
}

}  // namespace

Plugin make_log_plugin() { return Plugin{"log", {{"write", write}}}; }

}  // namespace vv
