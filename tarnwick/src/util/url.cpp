/*
 * Percent-encodes byte by byte against a list of allowed characters, so a multi-byte UTF-8
 * character becomes several escapes.
 */
#include "util/url.hpp"

namespace tarnwick {
namespace {

bool allowed_in_segment(unsigned char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kOthers = "-._~!$&'()*+,;=:@";
  return kOthers.find(static_cast<char>(c)) != std::string_view::npos;
}

}  // namespace

std::string encode_path_segment(std::string_view text) {
  constexpr char kHex[] = "0123456789ABCDEF";
  // Only the exact names count: ".." becomes "%2E%2E", while "..a" stays.
  const bool dot_segment = text == "." || text == "..";
  std::string out;
  out.reserve(text.size());
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    if (allowed_in_segment(c) && !dot_segment) {
      out.push_back(ch);
    } else {
      // "%" is encoded too, so text that is already encoded changes again: "%20" becomes "%2520".
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0xF]);
    }
  }
  return out;
}

}  // namespace tarnwick
