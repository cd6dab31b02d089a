#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace vv::testing {

// One picture of an icon file, as the file's own structure describes it.
struct PictureEntry {
  int width = 0;
  int height = 0;
  std::string encoding;  // "png", "bmp", "jpeg2000", "rle" (icns run-length) or "mask"
  bool operator==(const PictureEntry&) const = default;
};

// The picture of a PNG file (8-bit RGBA only), the pictures of an ICO file and the elements of an
// ICNS file, in file order. An error names what is malformed: a wrong signature, a size that
// disagrees with the entry's data, data beyond the file's end.
std::expected<std::vector<PictureEntry>, std::string> read_png(std::string_view bytes);
std::expected<std::vector<PictureEntry>, std::string> read_ico(std::string_view bytes);
std::expected<std::vector<PictureEntry>, std::string> read_icns(std::string_view bytes);

}  // namespace vv::testing
