#pragma once

#include "lib/plugins/http/fetch_request.hpp"
#include "lib/plugins/plugin.hpp"

namespace vv {

// The HTTP fetch plugin: `fetch` prepares a request (refused at once when its address is
// outside the command's scope), `fetch_send` sends it and reads the answer, `fetch_read_body`
// hands the body over once, `fetch_cancel` ends a request that is still running.
Plugin make_http_plugin(FetchOptions options);

}  // namespace vv
