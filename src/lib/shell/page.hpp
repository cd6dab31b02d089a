#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "lib/json.hpp"
#include "lib/shell/app.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// One file of the application's origin, as the web view serves it.
struct PageResource {
  std::string bytes;
  std::string media_type;
};

// The file for the path of a request of the application's origin (a query or fragment after it
// is ignored); nullopt when there is none. Called on the main loop.
using ResourceHandler = std::function<std::optional<PageResource>(std::string_view path)>;

// Each call of the application's page, on the main loop; the handler answers through the
// invocation, from any thread.
using CallHandler = std::function<void(Invocation invocation)>;

// The script that hands one page event to the page's listeners.
using EventScript = std::function<std::string(std::string_view event, const Json& payload)>;

// What the back end serves the page with; the shell knows nothing of what lies behind it.
struct PageHandlers {
  CallHandler call;
  ResourceHandler resource;
  // Added to the top frame of the application's page at document start, in the page's own
  // world and in this order. The first one defines the page's side of the bridge
  // (lib/shell/page_channel.hpp).
  std::vector<std::string> scripts;
  EventScript event_script;
};

// Builds the page's handlers for the running application, once, before its window exists. The
// shell lets the call handler go once its event loop has ended, before the web engine.
using MakePageHandlers = std::function<PageHandlers(App& app)>;

}  // namespace vv
