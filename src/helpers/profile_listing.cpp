#include "helpers/profile_listing.hpp"

#include <algorithm>
#include <string>

#include "http/fetch.hpp"
#include "http/status_text.hpp"

namespace vv {
namespace {

using Clock = std::chrono::steady_clock;

// 120000 ms as "120", 1500 ms as "1.5".
std::string seconds_text(std::chrono::milliseconds time) {
  std::string text = std::to_string(time.count() / 1000);
  if (const auto rest = time.count() % 1000; rest != 0) {
    std::string fraction = std::to_string(1000 + rest).substr(1);
    while (fraction.ends_with('0')) fraction.pop_back();
    text += "." + fraction;
  }
  return text;
}

AppError too_large(std::string_view profile_id, const ListingLimits& limits) {
  return AppError::general("The file listing of profile " + std::string(profile_id) +
                           " is larger than " + std::to_string(limits.max_bytes) + " bytes.");
}

AppError too_slow(std::string_view profile_id, const ListingLimits& limits) {
  return AppError::general("The file listing of profile " + std::string(profile_id) +
                           " did not arrive within " + seconds_text(limits.whole_time) +
                           " seconds.");
}

}  // namespace

AppResult<std::vector<RemoteFile>> fetch_profile_listing(
    std::string_view url, std::string_view profile_id,
    const std::shared_ptr<tarnwick::http::Client>& client, const ListingLimits& limits,
    std::stop_token stop) {
  const auto deadline = Clock::now() + limits.whole_time;
  auto response = client->get(url, std::move(stop));
  if (!response) return fail(std::move(response.error()));
  const long status = response->head().status;
  if (status < 200 || status > 299) {
    return fail(tarnwick::TarnwickError::download(tarnwick::http::status_text(status)));
  }
  if (response->head().content_length.value_or(0) > limits.max_bytes) {
    return fail(too_large(profile_id, limits));
  }
  std::string body;
  body.reserve(response->head().content_length.value_or(0));
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left <= std::chrono::milliseconds::zero()) return fail(too_slow(profile_id, limits));
    const auto idle = client->options().idle_timeout;
    auto piece = response->next_piece(std::min(left, idle));
    if (!piece) {
      // A wait cut short by the deadline is the whole time's failure, not a stall.
      const bool timed_out = piece.error().kind() == tarnwick::TarnwickError::Kind::Timeout;
      if (timed_out && left <= idle) return fail(too_slow(profile_id, limits));
      return fail(std::move(piece.error()));
    }
    if (!*piece) break;
    if ((*piece)->size() > limits.max_bytes - body.size()) return fail(too_large(profile_id, limits));
    body.append(**piece);
  }
  auto listing = tarnwick::http::decode_json_array_body<RemoteFile>(body, url);
  if (!listing) return fail(std::move(listing.error()));
  return std::move(*listing);
}

}  // namespace vv
