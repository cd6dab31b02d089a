// The bundle icons in icons/: each file in its format with its pictures, all of them the logo.
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>

#include "install/picture_file.hpp"
#include "support/samples.hpp"

namespace vv {
namespace {

namespace fs = std::filesystem;
using testing::PictureEntry;

using Reader = std::function<std::expected<std::vector<PictureEntry>, std::string>(std::string_view)>;

fs::path icons_dir() { return fs::path(VOVIVEREVU_SOURCE_DIR) / "icons"; }

// The logo's marks at the picture's scale: transparent corners, the red disc above the "V"'s
// notch, and the white left arm of the "V".
void expect_logo(const fs::path& file) {
  GError* error = nullptr;
  // The deleter drops the picture's reference on each way out, also when an assertion below
  // returns early.
  std::unique_ptr<GdkPixbuf, decltype(&g_object_unref)> picture(
      gdk_pixbuf_new_from_file(file.c_str(), &error), &g_object_unref);
  // A failed assertion here returns from this helper alone, so the calling loop still goes on to
  // the next icon.
  ASSERT_TRUE(picture) << file << ": " << (error ? error->message : "");
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(picture.get())) << file;
  const int size = gdk_pixbuf_get_width(picture.get());
  ASSERT_EQ(gdk_pixbuf_get_height(picture.get()), size) << file;
  // Rows may be padded, so a row's start comes from the row stride and not from width times
  // channels. Reading a fourth byte relies on the alpha check above.
  const auto pixel = [&](int x, int y) {
    const guchar* at = gdk_pixbuf_get_pixels(picture.get()) + y * gdk_pixbuf_get_rowstride(picture.get()) +
                       x * gdk_pixbuf_get_n_channels(picture.get());
    return std::vector<int>{at[0], at[1], at[2], at[3]};
  };
  for (const auto& [x, y] : {std::pair{0, 0}, {size - 1, 0}, {0, size - 1}, {size - 1, size - 1}})
    EXPECT_EQ(pixel(x, y)[3], 0) << file << " corner " << x << "," << y;
  // Multiplied before dividing, to keep whole numbers exact enough at small sizes: for 32 pixels
  // this is (16, 9), for 256 it is (128, 76).
  const std::vector<int> red = pixel(size / 2, size * 3 / 10);
  const std::vector<int> expected_red{0xbf, 0x45, 0x45, 255};
  // A tolerance of 8 lets the first channel, 0xbf or 191, lie between 183 and 199; alpha must be
  // at least 247.
  for (std::size_t channel = 0; channel < 4; ++channel)
    EXPECT_NEAR(red[channel], expected_red[channel], 8) << file << " disc, channel " << channel;
  // For 32 pixels this is the point (11, 12). Alpha is among the four channels, so the arm must be
  // opaque as well as white.
  for (const int channel : pixel(size * 36 / 100, size * 40 / 100))
    EXPECT_GE(channel, 240) << file << " the V";
}

// Checks each file twice: the reader lists the pictures from the file's structure, then gdk-pixbuf
// decodes the file and the logo's marks are looked up in the one picture it returns.
TEST(BundleIconsTest, EachFileHoldsItsPicturesOfTheLogo) {
  const PictureEntry rle16{16, 16, "rle"}, mask16{16, 16, "mask"};
  const PictureEntry rle32{32, 32, "rle"}, mask32{32, 32, "mask"};
  const PictureEntry rle48{48, 48, "rle"}, mask48{48, 48, "mask"};
  const PictureEntry rle128{128, 128, "rle"}, mask128{128, 128, "mask"};
  // The lists are compared in order, so they follow the order of the entries within the file. The
  // "@2x" file holds 256 pixels a side, twice the 128 in its name.
  const struct {
    const char* file;
    Reader read;
    std::vector<PictureEntry> pictures;
  } icons[] = {
      {"32x32.png", testing::read_png, {{32, 32, "png"}}},
      {"128x128.png", testing::read_png, {{128, 128, "png"}}},
      {"128x128@2x.png", testing::read_png, {{256, 256, "png"}}},
      {"icon.icns",
       testing::read_icns,
       {rle16, mask16, rle32, mask32, rle48, mask48, rle128, mask128, {256, 256, "jpeg2000"},
        {512, 512, "jpeg2000"}}},
      {"icon.ico",
       testing::read_ico,
       {{16, 16, "bmp"}, {24, 24, "bmp"}, {32, 32, "bmp"}, {48, 48, "bmp"}, {64, 64, "bmp"},
        {256, 256, "bmp"}}},
  };
  for (const auto& icon : icons) {
    SCOPED_TRACE(icon.file);
    const fs::path file = icons_dir() / icon.file;
    const auto pictures = icon.read(tarnwick::testing::read_file(file));
    // Unlike a failure inside expect_logo, this one ends the whole test, leaving the later icons
    // unchecked.
    ASSERT_TRUE(pictures) << pictures.error();
    EXPECT_EQ(*pictures, icon.pictures);
    expect_logo(file);
  }
}

}  // namespace
}  // namespace vv
