#pragma once

#include <charconv>
#include <concepts>
#include <string>
#include <string_view>

namespace tarnwick::json {

// Appends a JSON string: quote and backslash escaped, \b \t \n \f \r for those control bytes,
// \u00XX for the other bytes below 32; everything else (slash, DEL, non-ASCII) unchanged.
void write_string(std::string& out, std::string_view text);

template <std::integral Int>
void write_integer(std::string& out, Int value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

}  // namespace tarnwick::json
