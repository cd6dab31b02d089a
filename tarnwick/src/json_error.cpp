/*
 * Renders an error as text in two forms: display leaves out a position that is not set, while
 * debug writes both numbers even when they are 0.
 */
#include "json_error.hpp"

#include "debug_text.hpp"

namespace tarnwick::json {

std::string Error::display() const {
  if (!has_position()) return message;
  return message + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

std::string Error::debug() const {
  return "Error(" + debug_quoted(message) + ", line: " + std::to_string(line) +
         ", column: " + std::to_string(column) + ")";
}

}  // namespace tarnwick::json
