#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "error.hpp"
#include "http/client.hpp"

namespace tarnwick::http {

// GETs `url` with `client` (a client with default settings when none is given) and returns the
// whole body. A final status outside 200 to 299 fails with `Download` and the status text
// ("404 Not Found"); a failed request or body with `Http` (or `Timeout`).
Result<std::string> fetch_bytes(std::string_view url, std::shared_ptr<Client> client = nullptr);

}  // namespace tarnwick::http
