#pragma once

#include <string>
#include <string_view>

#include "util/json/codec.hpp"

namespace tarnwick::json {

// Reads one whole document: one value, then only whitespace up to the end.
template <class T>
Result<T> parse_document(std::string_view input) {
  Reader reader(input);
  auto value = Codec<T>::read(reader);
  if (!value) return std::unexpected(reader.fix(std::move(value.error())));
  if (auto end = reader.end_document(); !end) return std::unexpected(std::move(end.error()));
  return value;
}

// Appends the compact JSON of a value.
template <class T>
void write_document(std::string& out, const T& value) {
  Codec<T>::write(out, value);
}

}  // namespace tarnwick::json
