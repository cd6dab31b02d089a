#pragma once

#include <chrono>

namespace vv {

// How long a request of the back end (the page's fetches and its own requests) may go without
// any progress before it gives up: long enough for a slow network, short enough that a server
// which takes the connection and never answers does not hold the page.
inline constexpr std::chrono::seconds kRequestStallLimit{30};

}  // namespace vv
