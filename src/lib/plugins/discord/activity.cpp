/*
 * Builds the activity as a fresh object, adding members in the wanted order and skipping nulls.
 * The whole object goes through this once, then its nested objects go through it again with their
 * own order.
 */
#include "lib/plugins/discord/activity.hpp"

#include <array>
#include <string_view>

#include "lib/base/json_text.hpp"

namespace vv::discord {
namespace {

// `source`'s members in `order` first, then the others; null members and empty objects left out.
Json ordered(const Json& source, std::initializer_list<std::string_view> order) {
  Json out = Json::object();
  for (const std::string_view key : order) {
    const auto it = source.find(key);
    if (it != source.end() && !it->is_null()) out[std::string(key)] = *it;
  }
  // A null member named in `order` was skipped above and so is not in `out`; the null test here
  // keeps it from slipping in at the end.
  for (const auto& [key, value] : source.items())
    if (!out.contains(key) && !value.is_null()) out[key] = value;
  return out;
}

}  // namespace

std::expected<Json, std::string> read_activity(const Json& value) {
  Json activity = value;
  if (value.is_string()) {
    auto parsed = parse_json(value.get<std::string>());
    if (!parsed) return std::unexpected("the activity is " + describe(parsed.error()));
    activity = std::move(*parsed);
  }
  if (!activity.is_object()) return std::unexpected(std::string("the activity is not a JSON object"));
  Json out = ordered(activity, {"assets", "details", "state", "timestamps"});
  if (out.contains("assets") && out["assets"].is_object()) {
    // For example, {"large_image": null} comes back empty and is erased, while a value that is not
    // an object stays as it came.
    out["assets"] = ordered(out["assets"], {"large_image", "large_text"});
    if (out["assets"].empty()) out.erase("assets");
  }
  if (out.contains("timestamps") && out["timestamps"].is_object()) {
    out["timestamps"] = ordered(out["timestamps"], {"start"});
    if (out["timestamps"].empty()) out.erase("timestamps");
  }
  return out;
}

}  // namespace vv::discord
