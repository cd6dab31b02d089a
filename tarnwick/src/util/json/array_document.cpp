#include "util/json/array_document.hpp"

#include <algorithm>
#include <cstring>

namespace tarnwick::json::detail {
namespace {

// Below this size one reader is faster than handing out the parts.
constexpr std::size_t kSmallestCut = 256 * 1024;

// The index of the first byte before `index` that is not whitespace, or nothing.
std::optional<std::size_t> previous_non_whitespace(std::string_view input, std::size_t index) {
  while (index > 0) {
    --index;
    if (!is_whitespace(static_cast<unsigned char>(input[index]))) return index;
  }
  return std::nullopt;
}

// The comma before the first "{" at or after `from` that follows "}" and ",", whitespace aside;
// nothing when there is none before `until`.
std::optional<std::size_t> comma_between_objects(std::string_view input, std::size_t from,
                                                 std::size_t until) {
  while (from < until) {
    const void* found = std::memchr(input.data() + from, '{', until - from);
    if (!found) return std::nullopt;
    const auto brace = static_cast<std::size_t>(static_cast<const char*>(found) - input.data());
    const auto comma = previous_non_whitespace(input, brace);
    if (comma && input[*comma] == ',') {
      const auto close = previous_non_whitespace(input, *comma);
      if (close && input[*close] == '}') return comma;
    }
    from = brace + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<ArrayCuts> cut_array(std::string_view input, std::size_t parts) {
  if (input.size() < kSmallestCut || parts < 2) return std::nullopt;
  ArrayCuts cuts;
  while (cuts.open < input.size() && is_whitespace(static_cast<unsigned char>(input[cuts.open]))) {
    ++cuts.open;
  }
  if (cuts.open == input.size() || input[cuts.open] != '[') return std::nullopt;
  const std::size_t step = std::max(kSmallestCut / 4, input.size() / parts);
  std::size_t from = cuts.open + step;
  while (from < input.size()) {
    const std::size_t until = std::min(input.size(), from + step);
    const auto comma = comma_between_objects(input, from, until);
    if (comma) cuts.commas.push_back(*comma);
    // A comma found behind a long run of whitespace may lie before `from`: the next window
    // starts after this one all the same, so that each brace is looked at once.
    from = comma ? std::max(*comma + step, until) : until;
  }
  if (cuts.commas.empty()) return std::nullopt;
  return cuts;
}

}  // namespace tarnwick::json::detail
