/*
 * Builds a response head from raw lines and answers lookups in the collected fields. `feed`
 * classifies each line, and a status line clears everything gathered before it, so the state
 * describes the latest head alone. Content-Length values pass through `read_length`, which records
 * the first fault and keeps it until the next `clear`.
 */
#include "http/head_parser.hpp"

#include <algorithm>
#include <cctype>
#include <limits>

namespace tarnwick::http {

namespace {

constexpr std::uint64_t kMaxLength = std::numeric_limits<std::uint64_t>::max();

// nullopt for a value that is not a number, or one too large for 64 bits.
std::optional<std::uint64_t> parse_length(std::string_view text) {
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<std::uint64_t>(c - '0');
    // Tests before multiplying, as unsigned overflow would wrap silently. With `value`
    // 1844674407370955161 the digit 5 still fits and gives the 64-bit maximum, while 6 lowers the
    // bound to 1844674407370955160 and is refused.
    if (value > (kMaxLength - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

}  // namespace

bool same_field_name(std::string_view a, std::string_view b) {
  return std::ranges::equal(a, b, [](char x, char y) {
    // `std::tolower` is undefined for a negative `char`, hence the casts.
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

std::string_view trim_field(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.remove_suffix(1);
  }
  return text;
}

std::optional<std::string> header_value(const HeaderList& headers, std::string_view name) {
  for (const auto& [key, value] : headers) {
    if (same_field_name(key, name)) return value;
  }
  return std::nullopt;
}

void HeadParser::clear() {
  reason_.clear();
  headers_.clear();
  content_length_.reset();
  location_.clear();
  fault_.reset();
}

HeadParser::Line HeadParser::feed(std::string_view line) {
  if (line.starts_with("HTTP/")) {
    clear();
    const auto first = line.find(' ');
    // In "HTTP/1.1 404 Not Found" the spaces are at 8 and 12, so the reason starts at 13. Without
    // a second space it stays empty.
    const auto second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second != std::string_view::npos) reason_ = trim_field(line.substr(second + 1));
    return Line::Status;
  }
  if (trim_field(line).empty()) return Line::End;
  const auto colon = line.find(':');
  if (colon == std::string_view::npos || colon == 0) return Line::Other;
  const std::string_view name = line.substr(0, colon);
  const std::string_view value = trim_field(line.substr(colon + 1));
  headers_.emplace_back(std::string(name), std::string(value));
  // The stored name keeps any blank before the colon; only this comparison ignores it.
  const std::string_view bare = trim_field(name);
  if (same_field_name(bare, "location")) location_ = value;
  if (same_field_name(bare, "content-length")) read_length(value);
  return Line::Field;
}

// A list of equal lengths ("42, 42") stands for one.
void HeadParser::read_length(std::string_view value) {
  // "42, 43" stores 42, then faults on 43. An empty item, as in "42,", faults too. Since
  // `content_length_` outlives the call, a repeated header line is checked against the earlier
  // one.
  for (std::string_view rest = value; !fault_;) {
    const auto comma = rest.find(',');
    const auto length = parse_length(trim_field(rest.substr(0, comma)));
    if (!length) {
      fault_ = "malformed response head: Content-Length " + std::string(value);
    } else if (content_length_ && *content_length_ != *length) {
      fault_ = "malformed response head: two different Content-Length values";
    } else {
      content_length_ = length;
    }
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
}

}  // namespace tarnwick::http
