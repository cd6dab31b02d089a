/*
 * Builds the refusal texts for absent and mistyped arguments, as plain functions that the header's
 * templates call.
 */
#include "lib/plugins/command_args.hpp"

namespace vv::detail {

std::string missing_arg(std::string_view key) {
  return "invalid args `" + std::string(key) + "`: missing required key";
}

std::string wrong_arg(std::string_view key, std::string_view type) {
  return "invalid args `" + std::string(key) + "`: expected " + std::string(type);
}

}  // namespace vv::detail
