/*
 * Splits and trims UTF-8 text by decoding one code point at a time, so multi-byte spaces such as
 * U+3000 count too. Both walks advance by the decoded length, which is at least 1, so they end on
 * malformed input as well. A malformed byte reads as U+FFFD, which is not white space, and
 * therefore stays in the result.
 */
#include "util/white_space.hpp"

#include <utility>

namespace tarnwick {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The code point at `at` and its length in bytes; an ill-formed byte reads as U+FFFD, one byte long.
std::pair<char32_t, std::size_t> decode_at(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  // A stray continuation byte (80 to BF) gets length 0 and is rejected below.
  std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) return {kReplacement, 1};
  // The shift drops the length bits of the lead: for length 3 the mask is 0x0F.
  char32_t code_point = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[at + k]);
    if ((next & 0xC0) != 0x80) return {kReplacement, 1};
    code_point = (code_point << 6) | (next & 0x3F);
  }
  return {code_point, length};
}

}  // namespace

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::vector<std::string> split_white_space(std::string_view text) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const auto [code_point, length] = decode_at(text, at);
    if (is_white_space(code_point)) {
      // Adjacent spaces leave `at` equal to `start`, so no empty piece is added.
      if (at > start) pieces.emplace_back(text.substr(start, at - start));
      start = at + length;
    }
    at += length;
  }
  if (text.size() > start) pieces.emplace_back(text.substr(start));
  return pieces;
}

std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  std::size_t end = 0;  // one past the last byte that is not white space
  std::size_t at = 0;
  bool seen = false;
  while (at < text.size()) {
    const auto [code_point, length] = decode_at(text, at);
    if (!is_white_space(code_point)) {
      if (!seen) begin = at;
      seen = true;
      end = at + length;
    }
    at += length;
  }
  // The result points into the caller's text: "  a b " gives begin 2, end 5.
  return seen ? text.substr(begin, end - begin) : std::string_view{};
}

}  // namespace tarnwick
