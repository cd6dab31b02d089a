#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick {

using Bytes = std::vector<std::uint8_t>;

// Writes unsigned integers as 8 bytes, least significant first, and texts as their byte length
// (such an integer) followed by their bytes.
class BinaryWriter {
 public:
  void put_u64(std::uint64_t value);
  void put_text(std::string_view text);
  Bytes take() && { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Reads what `BinaryWriter` writes; nullopt once the input is too short.
class BinaryReader {
 public:
  explicit BinaryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  std::optional<std::uint64_t> u64();
  std::optional<std::string> text();
  bool at_end() const { return offset_ == bytes_.size(); }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t offset_ = 0;
};

}  // namespace tarnwick
