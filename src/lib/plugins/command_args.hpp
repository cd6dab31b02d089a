/*
 * Reads typed values out of a command's JSON arguments. optional_arg does the lookup and the type
 * check and has three outcomes: an error for a wrong type, an empty optional for an absent value,
 * or the value itself. required_arg builds on it and turns the empty case into an error.
 */
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "lib/json.hpp"
#include "lib/shell/invocation.hpp"

namespace vv {

// Reading a command's argument object. Failures are the page's refusal texts:
//   "invalid args `key`: missing required key"
//   "invalid args `key`: expected <type>"
namespace detail {
std::string missing_arg(std::string_view key);
std::string wrong_arg(std::string_view key, std::string_view type);
template <class T> constexpr std::string_view type_name() {
  // bool is tested first because it is an integral type too and would otherwise be named an
  // integer.
  if constexpr (std::is_same_v<T, bool>) return "a boolean";
  else if constexpr (std::is_integral_v<T>) return "an integer";
  else if constexpr (std::is_floating_point_v<T>) return "a number";
  else if constexpr (std::is_same_v<T, std::string>) return "a string";
  else return "a value of another type";
}
// For unsigned types a number stored as signed is accepted when it is not negative, so 5 passes
// and -5 is refused.
template <class T> bool holds(const Json& value) {
  if constexpr (std::is_same_v<T, bool>) return value.is_boolean();
  else if constexpr (std::is_unsigned_v<T>) return value.is_number_unsigned() ||
                                                   (value.is_number_integer() && value.get<long long>() >= 0);
  else if constexpr (std::is_integral_v<T>) return value.is_number_integer();
  else if constexpr (std::is_floating_point_v<T>) return value.is_number();
  else if constexpr (std::is_same_v<T, std::string>) return value.is_string();
  else return true;
}
}  // namespace detail

template <class T>
std::expected<std::optional<T>, std::string> optional_arg(const Json& args, std::string_view key) {
  if (!args.is_object()) return std::optional<T>{};
  const auto it = args.find(key);
  // An explicit null counts as absent, so required_arg reports it as a missing key.
  if (it == args.end() || it->is_null()) return std::optional<T>{};
  // Json accepts any shape, so the caller has to check it.
  if constexpr (std::is_same_v<T, Json>) {
    return std::optional<T>(*it);
  } else {
    if (!detail::holds<T>(*it)) return std::unexpected(detail::wrong_arg(key, detail::type_name<T>()));
    return std::optional<T>(it->template get<T>());
  }
}

template <class T>
std::expected<T, std::string> required_arg(const Json& args, std::string_view key) {
  auto value = optional_arg<T>(args, key);
  if (!value) return std::unexpected(value.error());
  if (!*value) return std::unexpected(detail::missing_arg(key));
  return std::move(**value);
}

inline Answer resolve(Json value = nullptr) { return Answer(std::move(value)); }

}  // namespace vv
