#include "lib/base/json_text.hpp"

namespace vv {
namespace {

// Whether the brackets of `text`, strings aside, nest deeper than `limit`. Only well-formed
// text is then read, so a malformed one may be counted either way.
bool nests_deeper(std::string_view text, int limit) {
  int depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (const char c : text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return false;
}

}  // namespace

std::string describe(JsonTextFault fault) {
  switch (fault) {
    case JsonTextFault::NotJson: return "not JSON";
    case JsonTextFault::TooDeep: return "nested deeper than " + std::to_string(kJsonDepthLimit) + " levels";
  }
  return {};
}

std::expected<Json, JsonTextFault> parse_json(std::string_view text) {
  if (nests_deeper(text, kJsonDepthLimit)) return std::unexpected(JsonTextFault::TooDeep);
  Json value = Json::parse(text, nullptr, false);
  if (value.is_discarded()) return std::unexpected(JsonTextFault::NotJson);
  return value;
}

}  // namespace vv
