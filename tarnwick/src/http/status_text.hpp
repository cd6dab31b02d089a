#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::http {

// The canonical reason phrase of a status code ("Not Found" for 404), if it has one.
std::optional<std::string_view> reason_phrase(long status);

// The status as a text: "404 Not Found", or "599 <unknown status code>" for a code without a
// canonical phrase. The server's own phrase is never used.
std::string status_text(long status);

}  // namespace tarnwick::http
