/*
 * Turns integers and texts into a byte layout that is the same on every machine, because shifts
 * and not memory copies set the byte order.
 */
#include "util/binary_codec.hpp"

namespace tarnwick {

void BinaryWriter::put_u64(std::uint64_t value) {
  for (int i = 0; i < 8; ++i) bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void BinaryWriter::put_text(std::string_view text) {
  put_u64(text.size());
  bytes_.insert(bytes_.end(), text.begin(), text.end());
}

std::optional<std::uint64_t> BinaryReader::u64() {
  if (bytes_.size() - offset_ < 8) return std::nullopt;
  std::uint64_t value = 0;
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{bytes_[offset_ + i]} << (8 * i);
  offset_ += 8;
  return value;
}

std::optional<std::string> BinaryReader::text() {
  const auto length = u64();
  // Comparing with the bytes left avoids adding a huge length to the offset, which could wrap.
  if (!length || bytes_.size() - offset_ < *length) return std::nullopt;
  std::string text(reinterpret_cast<const char*>(bytes_.data() + offset_), *length);
  offset_ += *length;
  return text;
}

}  // namespace tarnwick
