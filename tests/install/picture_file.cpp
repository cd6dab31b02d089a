/*
 * Reads the structure of PNG, ICO and ICNS files without decoding pixels, to tell which pictures
 * they hold, at what size and in which encoding. The two container readers walk their entries and
 * pass embedded PNG data to the header check that the PNG reader uses too. A size found in a
 * picture's own header must agree with the one its container gives. Callers check the bounds
 * before they use the byte readers, which check nothing themselves. The first fault ends the
 * reading with an error, so no partial list is returned.
 */
#include "install/picture_file.hpp"

#include <cstdint>
#include <map>
#include <optional>

namespace vv::testing {
namespace {

using namespace std::string_view_literals;
constexpr std::string_view kPngSignature = "\x89PNG\r\n\x1a\n"sv;
// The "sv" suffix keeps the literal's full length. Built from a plain character pointer, this view
// would end at the leading zero byte and be empty, and all data starts with an empty text.
constexpr std::string_view kJpeg2000Signature = "\0\0\0\x0cjP  \r\n\x87\n"sv;

// Needs four bytes from `at` on. The cast to unsigned char stops a byte such as 0x80 from being
// sign-extended over the bytes already shifted in. The bytes 00 00 01 00 give 256.
std::uint32_t big_endian(std::string_view bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

// Goes from the last byte down to the first, for a `length` of at most 4: the two bytes 30 01
// (hex) give 0x130, or 304.
std::uint32_t little_endian(std::string_view bytes, std::size_t at, std::size_t length) {
  std::uint32_t value = 0;
  for (std::size_t i = length; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

std::expected<PictureEntry, std::string> png_entry(std::string_view bytes) {
  if (!bytes.starts_with(kPngSignature)) return std::unexpected(std::string("no PNG signature"));
  // The 33 bytes are the signature (8), the chunk's length and type (4 each), its 13 bytes of data
  // and its checksum (4). The data starts at 16 with width and height, then bit depth at 24 and
  // colour type at 25.
  if (bytes.size() < 33 || bytes.substr(12, 4) != "IHDR")
    return std::unexpected(std::string("no PNG header chunk"));
  const auto bit_depth = static_cast<unsigned char>(bytes[24]);
  const auto colour_type = static_cast<unsigned char>(bytes[25]);
  if (bit_depth != 8 || colour_type != 6)
    return std::unexpected("not 8-bit RGBA: depth " + std::to_string(bit_depth) + ", colour type " +
                           std::to_string(colour_type));
  return PictureEntry{static_cast<int>(big_endian(bytes, 16)), static_cast<int>(big_endian(bytes, 20)),
                      "png"};
}

// The size in the image header box of a JPEG 2000 file.
std::expected<PictureEntry, std::string> jpeg2000_entry(std::string_view bytes) {
  // Finds the box by its type text instead of walking the boxes. Height comes first, at 4 bytes
  // past the type's start, then width at 8, hence the 12 bytes required.
  const std::size_t header = bytes.find("ihdr");
  if (header == std::string_view::npos || header + 12 > bytes.size())
    return std::unexpected(std::string("no JPEG 2000 image header"));
  return PictureEntry{static_cast<int>(big_endian(bytes, header + 8)),
                      static_cast<int>(big_endian(bytes, header + 4)), "jpeg2000"};
}

struct IcnsType {
  int size;
  std::string_view encoding;  // "rle", "mask", or "" for PNG or JPEG 2000 data
};

// Built at the first call and kept for the rest of the run. Where the encoding is empty, the data
// has a header of its own, and the size here is what that header must say.
const std::map<std::string_view, IcnsType>& icns_types() {
  static const std::map<std::string_view, IcnsType> types{
      {"is32", {16, "rle"}},  {"s8mk", {16, "mask"}}, {"il32", {32, "rle"}},  {"l8mk", {32, "mask"}},
      {"ih32", {48, "rle"}},  {"h8mk", {48, "mask"}}, {"it32", {128, "rle"}}, {"t8mk", {128, "mask"}},
      {"icp4", {16, ""}},     {"icp5", {32, ""}},     {"icp6", {64, ""}},     {"ic07", {128, ""}},
      {"ic08", {256, ""}},    {"ic09", {512, ""}},    {"ic10", {1024, ""}},   {"ic11", {32, ""}},
      {"ic12", {64, ""}},     {"ic13", {256, ""}},    {"ic14", {512, ""}},
  };
  return types;
}

}  // namespace

std::expected<std::vector<PictureEntry>, std::string> read_png(std::string_view bytes) {
  auto entry = png_entry(bytes);
  if (!entry) return std::unexpected(entry.error());
  return std::vector{*entry};
}

std::expected<std::vector<PictureEntry>, std::string> read_ico(std::string_view bytes) {
  // The six header bytes are a zero, the type (1 for icons) and the number of entries, two bytes
  // each.
  if (bytes.size() < 6 || little_endian(bytes, 0, 2) != 0 || little_endian(bytes, 2, 2) != 1)
    return std::unexpected(std::string("no ICO header"));
  const std::size_t count = little_endian(bytes, 4, 2);
  // Checked for the whole directory at once, so the loop can read any 16-byte entry without a
  // further check.
  if (bytes.size() < 6 + 16 * count) return std::unexpected(std::string("the ICO directory is cut short"));
  std::vector<PictureEntry> entries;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = 6 + 16 * i;
    // One byte cannot hold 256, so the format writes it as 0.
    const int width = bytes[at] == 0 ? 256 : static_cast<unsigned char>(bytes[at]);
    const int height = bytes[at + 1] == 0 ? 256 : static_cast<unsigned char>(bytes[at + 1]);
    const std::size_t length = little_endian(bytes, at + 8, 4);
    const std::size_t offset = little_endian(bytes, at + 12, 4);
    // The offset is compared first, so the subtraction cannot wrap. With 100 bytes, offset 90 and
    // length 20, 20 exceeds the 10 left and the entry is refused.
    if (offset > bytes.size() || length > bytes.size() - offset)
      return std::unexpected("ICO entry " + std::to_string(i) + " lies beyond the file's end");
    const std::string_view data = bytes.substr(offset, length);
    PictureEntry entry;
    if (data.starts_with(kPngSignature)) {
      auto png = png_entry(data);
      if (!png) return std::unexpected("ICO entry " + std::to_string(i) + ": " + png.error());
      entry = *png;
    } else {
      // A bitmap's header: its height counts the colour rows and the mask's.
      if (data.size() < 40 || little_endian(data, 0, 4) != 40)
        return std::unexpected("ICO entry " + std::to_string(i) + " is neither PNG nor a bitmap");
      // A 48x48 picture has 96 as its header's height, halved here to 48.
      entry = PictureEntry{static_cast<int>(little_endian(data, 4, 4)),
                           static_cast<int>(little_endian(data, 8, 4) / 2), "bmp"};
    }
    if (entry.width != width || entry.height != height)
      return std::unexpected("ICO entry " + std::to_string(i) + " is listed at " + std::to_string(width) +
                             " but holds " + std::to_string(entry.width));
    entries.push_back(entry);
  }
  return entries;
}

std::expected<std::vector<PictureEntry>, std::string> read_icns(std::string_view bytes) {
  if (bytes.size() < 8 || bytes.substr(0, 4) != "icns") return std::unexpected(std::string("no ICNS header"));
  // The header's length counts the whole file, its own 8 bytes included, so both a truncated file
  // and one with bytes appended are refused.
  if (big_endian(bytes, 4) != bytes.size())
    return std::unexpected(std::string("the ICNS header's length is not the file's"));
  std::vector<PictureEntry> entries;
  for (std::size_t at = 8; at < bytes.size();) {
    if (bytes.size() - at < 8) return std::unexpected(std::string("an ICNS element is cut short"));
    const std::string_view type = bytes.substr(at, 4);
    const std::size_t length = big_endian(bytes, at + 4);
    // An element's length includes its 8-byte header. A smaller value would make `length - 8` wrap
    // around, and a zero would keep the loop at the same place for ever.
    if (length < 8 || length > bytes.size() - at)
      return std::unexpected("the ICNS element " + std::string(type) + " lies beyond the file's end");
    const std::string_view data = bytes.substr(at + 8, length - 8);
    // Moved on before the lookup, because both `continue` statements below rely on it to reach the
    // next element.
    at += length;
    const auto known = icns_types().find(type);
    if (known == icns_types().end()) continue;  // a table of contents, a name, ...
    const IcnsType& kind = known->second;
    // These elements are listed with the table's size; their data is not looked into.
    if (!kind.encoding.empty()) {
      entries.push_back({kind.size, kind.size, std::string(kind.encoding)});
      continue;
    }
    std::expected<PictureEntry, std::string> entry =
        data.starts_with(kPngSignature) ? png_entry(data)
        : data.starts_with(kJpeg2000Signature)
            ? jpeg2000_entry(data)
            : std::unexpected("the ICNS element " + std::string(type) + " is neither PNG nor JPEG 2000");
    if (!entry) return std::unexpected(entry.error());
    if (entry->width != kind.size || entry->height != kind.size)
      return std::unexpected("the ICNS element " + std::string(type) + " holds " +
                             std::to_string(entry->width) + "x" + std::to_string(entry->height));
    entries.push_back(*entry);
  }
  return entries;
}

}  // namespace vv::testing
