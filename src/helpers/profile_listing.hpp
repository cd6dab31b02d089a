#pragma once

#include <chrono>
#include <cstddef>
#include <stop_token>
#include <string_view>
#include <vector>

#include "error/app_error.hpp"
#include "helpers/remote_file.hpp"
#include "http/client.hpp"

namespace vv {

// Bounds on the listing's request, so that a hostile or broken launcher server can neither fill
// the memory nor keep the launch waiting.
struct ListingLimits {
  // Largest body taken; a listing of 200,000 entries is some 40 MB.
  std::size_t max_bytes = std::size_t{256} << 20;
  // Longest time from sending the request to the end of the body's reading.
  std::chrono::milliseconds whole_time{120'000};
};

// GETs the listing at `url` through `client`, compressed answers accepted (the limits apply to
// the decoded body). A status outside 200 to 299 fails with the engine's
// `Download` and the status text; a failed request with `Http`, a piece that does not come within
// the client's idle timeout with `Timeout`; a body that does not read as a listing with `Http`
// "error decoding response body". A body over `max_bytes` fails with General "The file listing
// of profile <id> is larger than <n> bytes.", a request that lasts longer than `whole_time`, the
// reading of its body included, with General "The file listing of profile <id> did not arrive
// within <s> seconds.". A request of `stop` ends the wait with `Http`.
AppResult<std::vector<RemoteFile>> fetch_profile_listing(
    std::string_view url, std::string_view profile_id,
    tarnwick::http::Client& client, const ListingLimits& limits,
    std::stop_token stop = {});

}  // namespace vv
