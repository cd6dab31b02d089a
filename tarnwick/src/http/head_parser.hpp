#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// Whether two header names (or other ASCII texts) are equal, letters of either case alike.
bool same_field_name(std::string_view a, std::string_view b);

// `text` without its leading and trailing spaces, tabs and line ends.
std::string_view trim_field(std::string_view text);

// The first value of the header `name`, if any.
std::optional<std::string> header_value(const HeaderList& headers, std::string_view name);

// The head of a response, built from the lines that libcurl hands to its header callback. A new
// status line (after a redirect, an interim answer or a proxy's answer) starts a new head.
class HeadParser {
 public:
  enum class Line { Status, Field, End, Other };

  // Takes one raw line, with its line end.
  Line feed(std::string_view line);

  // The status line's reason phrase ("Not Found"), possibly empty.
  const std::string& reason() const { return reason_; }
  // The fields in the order received: names as sent, values trimmed.
  const HeaderList& headers() const { return headers_; }
  HeaderList take_headers() { return std::move(headers_); }
  std::optional<std::uint64_t> content_length() const { return content_length_; }
  // The `Location` value, empty when there is none.
  const std::string& location() const { return location_; }
  // Why the head cannot be taken: a Content-Length that is not a number that fits 64 bits, or
  // two that differ. nullopt for a sound head.
  const std::optional<std::string>& fault() const { return fault_; }

  void clear();

 private:
  std::string reason_;
  HeaderList headers_;
  std::optional<std::uint64_t> content_length_;
  std::string location_;
  std::optional<std::string> fault_;

  void read_length(std::string_view value);
};

}  // namespace tarnwick::http
