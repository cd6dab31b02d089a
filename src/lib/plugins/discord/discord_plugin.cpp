/*
 * Maps the page's commands onto one Presence: arguments are checked and the activity is normalised
 * here, then the outcome becomes an answer. The connection itself lives on the Presence's own
 * thread, so a resolved start or set_activity means the request was taken, not that the client has
 * received it.
 */
#include "lib/plugins/discord/discord_plugin.hpp"

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/discord/activity.hpp"
#include "lib/plugins/discord/presence.hpp"

namespace vv {
namespace {

Answer settled(std::expected<void, std::string> outcome) {
  return outcome ? resolve() : reject(outcome.error());
}

}  // namespace

Plugin make_discord_plugin(std::chrono::milliseconds reconnect_delay) {
  // Each handler and the shutdown step hold a copy of this pointer, so the Presence lives as long
  // as the last of them.
  auto presence = std::make_shared<discord::Presence>(reconnect_delay);
  Plugin plugin{
      "discord",
      {
          {"start",
           [presence](const Json& args, CommandContext&) {
             auto id = required_arg<std::string>(args, "clientId");
             return id ? settled(presence->start(*id)) : reject(id.error());
           }},
          {"stop",
           [presence](const Json&, CommandContext&) {
             presence->stop();
             return resolve();
           }},
          {"is_running", [presence](const Json&, CommandContext&) { return resolve(presence->running()); }},
          {"set_activity",
           [presence](const Json& args, CommandContext&) {
             auto value = required_arg<Json>(args, "activity");
             if (!value) return reject(value.error());
             auto activity = discord::read_activity(*value);
             return activity ? settled(presence->set_activity(std::move(*activity))) : reject(activity.error());
           }},
          {"clear_activity", [presence](const Json&, CommandContext&) { return settled(presence->clear_activity()); }},
      }};
  // Stopping twice is harmless: a stop without a session returns at once.
  plugin.shutdown = [presence] { presence->stop(); };
  return plugin;
}

}  // namespace vv
