/*
 * Fetches a profile's file listing in one bounded request and decodes it into entries. The
 * deadline is fixed before sending, then handed to the body read together with the size limit, and
 * checked again after decoding. Failures that come from these two limits are reworded as general
 * errors naming the profile and the limit, while other errors from the request, the read or the
 * decoding are passed on as they came.
 */
#include "helpers/profile_listing.hpp"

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
    // Adding 1000 keeps the leading zeros: a rest of 50 gives "1050", then "050", and "05" once
    // trimmed, so 1050 ms reads "1.05". The trimming stops at a digit because the rest is not
    // zero.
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
    tarnwick::http::Client& client, const ListingLimits& limits,
    std::stop_token stop) {
  // Taken before the request is sent, so the wait for the response head uses up part of the same
  // time.
  const auto deadline = Clock::now() + limits.whole_time;
  auto response = client.send({.url = std::string(url), .compressed = true}, std::move(stop));
  if (!response) return fail(std::move(response.error()));
  const long status = response->head().status;
  if (status < 200 || status > 299) {
    return fail(tarnwick::TarnwickError::download(tarnwick::http::status_text(status)));
  }
  auto body = response->read_all(
      {.max_bytes = limits.max_bytes, .idle = client.options().idle_timeout, .deadline = deadline});
  if (!body) {
    const tarnwick::HttpError* http = body.error().http_error();
    if (http && http->failure == tarnwick::HttpError::Failure::TooLarge) return fail(too_large(profile_id, limits));
    // A wait cut short by the deadline is the whole time's failure, not a stall.
    const bool timed_out = body.error().kind() == tarnwick::TarnwickError::Kind::Timeout;
    if (timed_out && Clock::now() >= deadline) return fail(too_slow(profile_id, limits));
    return fail(std::move(body.error()));
  }
  auto listing = tarnwick::http::decode_json_array_body<RemoteFile>(*body, url);
  // The reading of the body counts towards the whole time too.
  if (Clock::now() >= deadline) return fail(too_slow(profile_id, limits));
  // Looked at after the deadline, so a late body that is also malformed is reported as too slow.
  if (!listing) return fail(std::move(listing.error()));
  return std::move(*listing);
}

}  // namespace vv
