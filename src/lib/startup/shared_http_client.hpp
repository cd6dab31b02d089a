#pragma once

#include <chrono>

#include "http/client.hpp"
#include "http/stall_watch.hpp"

namespace vv {

// The settings of the one HTTP client of the back end's own requests (the synchronisation's
// listing and files, the engine's installation): the user agent, the cookie store, and no wait
// longer than `stall_limit`: for the connection, for the answer's head, for each piece of a body.
tarnwick::http::ClientOptions shared_client_options(std::chrono::milliseconds stall_limit = tarnwick::http::kRequestStallLimit);

}  // namespace vv
