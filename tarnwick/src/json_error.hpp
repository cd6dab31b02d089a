#pragma once

#include <cstddef>
#include <expected>
#include <string>

namespace tarnwick::json {

// One reading or writing error. `line` is 0 while the error has not been given a position yet;
// every error that leaves a document reader carries one.
struct Error {
  std::string message;
  std::size_t line = 0;
  std::size_t column = 0;

  bool has_position() const { return line != 0; }
  // "<message> at line <L> column <C>"
  std::string display() const;
  // Error("<message>", line: <L>, column: <C>)
  std::string debug() const;

  bool operator==(const Error&) const = default;
};

template <class T>
using Result = std::expected<T, Error>;
using Status = std::expected<void, Error>;

}  // namespace tarnwick::json
