#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "lib/launch_request/value_reader.hpp"
#include "lib/json.hpp"

namespace vv {

// The refusal texts of an own command's arguments, plain texts for the page (no log record).
std::string missing_argument_text(std::string_view command, std::string_view key);
std::string invalid_argument_text(std::string_view command, std::string_view key,
                                  std::string_view reason);

// One call's arguments as an own command reads them: the command's name, which the refusal texts
// name, and the argument payload the page sent.
struct CommandArguments {
  std::string_view command;
  const Json& payload;
};

// The value of `key` in the argument object read as a `T`; an argument payload that is not an
// object has no keys. The error is the refusal text: the invalid-arguments text around the
// missing-key text or the reader's text.
template <class T>
std::expected<T, std::string> read_argument(const CommandArguments& arguments, std::string_view key) {
  const auto missing = [&] {
    return std::unexpected(
        invalid_argument_text(arguments.command, key, missing_argument_text(arguments.command, key)));
  };
  if (!arguments.payload.is_object()) return missing();
  const auto found = arguments.payload.find(key);
  if (found == arguments.payload.end()) return missing();
  auto value = ValueRule<T>::read(*found);
  if (!value) return std::unexpected(invalid_argument_text(arguments.command, key, value.error()));
  return std::move(*value);
}

}  // namespace vv
