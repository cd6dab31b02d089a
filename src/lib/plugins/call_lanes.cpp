#include "lib/plugins/call_lanes.hpp"

#include <array>
#include <optional>
#include <utility>

namespace vv {
namespace {

// A plugin's name or a command's full name, and its calls' lane.
constexpr std::array<std::pair<std::string_view, CallLane>, 7> kCallLanes = {{
    {"store", CallLane::queued},    // writes land in the order the page made them
    {"window", CallLane::queued},   // the window's changes apply in the page's order
    {"event", CallLane::queued},    // listen, emit and unlisten in the page's order
    {"log", CallLane::queued},      // records in the page's order
    {"discord", CallLane::queued},  // start, activities and stop in order: the last activity shows
    // Ends a request at once, also when every worker is held by requests that wait.
    {"http.fetch_cancel", CallLane::at_once},
    // Waits on a server for as long as it takes: however many do, the other calls find workers.
    {"http.fetch_send", CallLane::apart},
}};

std::optional<CallLane> listed(std::string_view name) {
  for (const auto& [entry, lane] : kCallLanes)
    if (entry == name) return lane;
  return std::nullopt;
}

}  // namespace

CallLane call_lane(std::string_view command) {
  if (const auto lane = listed(command)) return *lane;
  if (const auto lane = listed(command.substr(0, command.find('.')))) return *lane;
  return CallLane::own;
}

}  // namespace vv
