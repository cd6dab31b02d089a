/*
 * Builds the message strings that the readers in the header put into their errors. A found value
 * is first put into words by its JSON type, while names and counts are passed straight on. The
 * wording around them comes from tarnwick::json, of which just the message or text is kept.
 */
#include "lib/launch_request/value_reader.hpp"

#include "debug_text.hpp"
#include "util/json/codec.hpp"

namespace vv::value_reading {
namespace {

// How the texts name a value: "integer `5`", "floating point `2.5`", "string \"a\"", "map".
std::string found_text(const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    // The two integer kinds need separate reads: a value above the int64_t maximum would come out
    // negative through the signed one.
    case Json::value_t::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Json::value_t::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Json::value_t::number_float:
      return "floating point `" + tarnwick::json::format_float(value.get<double>()) + "`";
    case Json::value_t::string:
      return "string " + tarnwick::debug_quoted(value.get_ref<const std::string&>());
    case Json::value_t::array:
      return "sequence";
    case Json::value_t::object:
      return "map";
    // Binary values end here, the kind that JSON text itself cannot produce.
    default:
      return "byte array";
  }
}

}  // namespace

std::string invalid_type(const Json& found, std::string_view expected) {
  return tarnwick::json::invalid_type_error(found_text(found), expected).message;
}

std::string invalid_value(const Json& found, std::string_view expected) {
  return tarnwick::json::invalid_value_error(found_text(found), expected).message;
}

std::string missing_field(std::string_view key) {
  return tarnwick::json::missing_field_error(key).message;
}

std::string invalid_length(std::size_t length, std::string_view expected) {
  return tarnwick::json::invalid_length_error(length, expected).message;
}

// The length is that of the whole array, not the surplus: five elements for three fields are
// reported as 5.
std::string too_many_elements(std::size_t length) {
  return tarnwick::json::invalid_length_error(length, "fewer elements in array").message;
}

std::string struct_expected(std::string_view name) {
  return tarnwick::json::struct_expected_text(name);
}

std::string struct_with_elements(std::string_view name, std::size_t fields) {
  return tarnwick::json::struct_array_text(name, fields);
}

}  // namespace vv::value_reading
