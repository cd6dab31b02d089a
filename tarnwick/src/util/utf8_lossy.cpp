/*
 * Turns arbitrary bytes into well-formed UTF-8 in one forward pass. The loop asks `sequence_at`
 * how many bytes at the current offset belong together, copies them if they are valid or writes
 * one U+FFFD if not, and skips that length either way. Paths take the same route through their
 * native bytes.
 */
#include "util/utf8_lossy.hpp"

#include <cstdint>

namespace tarnwick {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// The length of the well-formed sequence at `at`, or of the maximal prefix of one (at least 1)
// with `valid` false.
struct Sequence {
  std::size_t length;
  bool valid;
};

Sequence sequence_at(std::string_view bytes, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  const std::uint8_t lead = byte(at);
  if (lead < 0x80) return {1, true};
  std::size_t needed = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // range of the first continuation byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    needed = 1;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    needed = 2;
    // After E0 a second byte below A0 would be overlong; after ED one above 9F would be a
    // surrogate.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    needed = 3;
    // F0 below 90 is overlong, F4 above 8F lies past U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {1, false};
  }
  std::size_t length = 1;
  for (std::size_t k = 0; k < needed; ++k) {
    if (at + length >= bytes.size()) return {length, false};
    const std::uint8_t next = byte(at + length);
    const std::uint8_t lo = k == 0 ? low : 0x80;
    const std::uint8_t hi = k == 0 ? high : 0xBF;
    // The offending byte is not counted, so it is read again as a lead: E2 82 41 gives one U+FFFD,
    // then "A".
    if (next < lo || next > hi) return {length, false};
    ++length;
  }
  return {length, true};
}

}  // namespace

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const Sequence s = sequence_at(bytes, at);
    if (s.valid) {
      out.append(bytes.substr(at, s.length));
    } else {
      out.append(kReplacement);
    }
    at += s.length;
  }
  return out;
}

std::string path_text(const std::filesystem::path& path) { return utf8_lossy(path.native()); }

}  // namespace tarnwick
