#include <cctype>

#include "lib/plugins/command_args.hpp"
#include "lib/plugins/platform_plugins.hpp"

namespace vv {
namespace {

// Event names: letters, digits, '-', '/', ':' and '_'.
bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (const char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '/' && c != ':' && c != '_')
      return false;
  return true;
}

std::expected<std::string, std::string> event_name(const Json& args) {
  auto name = required_arg<std::string>(args, "event");
  if (!name) return name;
  if (!valid_event_name(*name)) return std::unexpected("invalid event name: " + *name);
  return name;
}

// The page keeps its listeners itself; these calls only pass the permission check.
Answer listen(const Json& args, CommandContext&) {
  auto name = event_name(args);
  return name ? resolve() : reject(name.error());
}

Answer emit(const Json& args, CommandContext& context) {
  auto name = event_name(args);
  if (!name) return reject(name.error());
  context.app.emit(*name, args.is_object() ? args.value("payload", Json()) : Json());
  return resolve();
}

// Only the window `main` has listeners; an event for another target reaches nobody.
Answer emit_to(const Json& args, CommandContext& context) {
  auto name = event_name(args);
  if (!name) return reject(name.error());
  auto target = required_arg<Json>(args, "target");
  if (!target) return reject(target.error());
  const Json& label = target->is_object() ? target->value("label", Json()) : *target;
  if (label == "main") context.app.emit(*name, args.value("payload", Json()));
  return resolve();
}

}  // namespace

Plugin make_event_plugin() {
  return Plugin{"event", {{"emit", emit}, {"emit_to", emit_to}, {"listen", listen}, {"unlisten", listen}}};
}

}  // namespace vv
