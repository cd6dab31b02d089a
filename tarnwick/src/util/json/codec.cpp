/*
 * Builds the error messages and "expected" texts that the codec templates share. The errors made
 * here carry a message only; a position is added by callers through the reader's `fix`.
 */
#include "util/json/codec.hpp"

namespace tarnwick::json {

Error missing_field_error(std::string_view key) {
  return Error{"missing field `" + std::string(key) + "`"};
}

Error duplicate_field_error(std::string_view key) {
  return Error{"duplicate field `" + std::string(key) + "`"};
}

Error invalid_length_error(std::size_t length, std::string_view expected) {
  return Error{"invalid length " + std::to_string(length) + ", expected " + std::string(expected)};
}

// The wording follows the number of variants: with two, the text "x" gives "unknown variant `x`,
// expected `a` or `b`"; from three on, they are listed after "one of". `variants` must point to at
// least `count` entries.
Error unknown_variant_error(std::string_view text, const std::string_view* variants, std::size_t count) {
  std::string message = "unknown variant `" + std::string(text) + "`, expected ";
  auto quoted = [](std::string_view v) { return "`" + std::string(v) + "`"; };
  if (count == 0) {
    message += "no variants";
  } else if (count == 1) {
    message += quoted(variants[0]);
  } else if (count == 2) {
    message += quoted(variants[0]) + " or " + quoted(variants[1]);
  } else {
    message += "one of ";
    for (std::size_t i = 0; i < count; ++i) {
      if (i != 0) message += ", ";
      message += quoted(variants[i]);
    }
  }
  return Error{std::move(message)};
}

Error untagged_mismatch_error(std::string_view name) {
  return Error{"data did not match any variant of untagged enum " + std::string(name)};
}

std::string struct_expected_text(std::string_view name) { return "struct " + std::string(name); }

// One field gives "with 1 element"; any other count, 0 included, takes the plural.
std::string struct_array_text(std::string_view name, std::size_t fields) {
  return "struct " + std::string(name) + " with " + std::to_string(fields) +
         (fields == 1 ? " element" : " elements");
}

}  // namespace tarnwick::json
