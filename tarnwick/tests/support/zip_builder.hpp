#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace tarnwick::testing {

// ZIP compression methods by their number in the format.
enum class ZipMethod : std::uint16_t {
  Stored = 0,
  Deflate = 8,
  Deflate64 = 9,  // written as stored bytes under this number: no compressor exists here
  Bzip2 = 12,
  Lzma = 14,
  Zstd = 93,
  Xz = 95,
};

struct ZipEntrySpec {
  std::string name;     // raw bytes; a name ending in "/" makes a folder entry
  std::string content;  // uncompressed
  ZipMethod method = ZipMethod::Stored;
  bool utf8_flag = true;     // general purpose bit 11
  bool corrupt_crc = false;  // stores a wrong CRC-32
  std::optional<std::uint32_t> declared_size = {};  // the uncompressed size the headers state, if not the content's
};

// Writes a ZIP archive holding the entries in the given order (local headers, then the central
// directory in the same order).
void write_zip(const std::filesystem::path& path, const std::vector<ZipEntrySpec>& entries);

}  // namespace tarnwick::testing
