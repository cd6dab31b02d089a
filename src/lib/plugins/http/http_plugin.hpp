#pragma once

#include "lib/plugins/http/fetch_request.hpp"
#include "lib/plugins/plugin.hpp"

namespace vv {

// The HTTP fetch plugin: `fetch` prepares a request (refused at once when its address is
// outside the command's scope), `fetch_send` sends it once and reads the answer (a second send is
// refused), `fetch_read_body` hands the body over once, `fetch_cancel` ends a request that is
// still running at once (its send answers "Request cancelled") and forgets the request and its
// body. Calls on one request may come at once; the plugin's shutdown cancels every request.
Plugin make_http_plugin(FetchOptions options);

}  // namespace vv
