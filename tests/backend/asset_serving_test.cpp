// The embedded page's table: Brotli decoding, the look-up order with its fall-backs, media types.
#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <random>

#include "lib/assets/asset_lookup.hpp"
#include "lib/assets/media_type.hpp"
#include "lib/assets/serve_asset.hpp"

namespace vv {
namespace {

// Makes one whole Brotli stream in memory; the tests use it to build their inputs and then damage
// some of them.
std::vector<unsigned char> compress(std::string_view bytes) {
  std::vector<unsigned char> out(BrotliEncoderMaxCompressedSize(bytes.size()) + 64);
  // The encoder reads size as the room in out and writes the stream's real length back into it,
  // which the resize below then cuts to.
  std::size_t size = out.size();
  EXPECT_TRUE(BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, bytes.size(),
                                    reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                                    out.data()));
  out.resize(size);
  return out;
}

// The same size and seed give the same bytes on each run, so a failure can be repeated. Random
// bytes hardly compress, which keeps the stream about as long as its content.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random() & 0xff);
  return bytes;
}

// The length of 16 is given because the text holds zero bytes: built from the literal alone, the
// string would end after the fifth byte, before "WEBP".
const std::string kWebp = std::string("RIFF\x24\x00\x00\x00WEBPVP8 ", 16) + "rest of the picture";
const std::string kPng = std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);

// A small page: every stream made here, so each case shows which entry answered.
class AssetTableTest : public ::testing::Test {
 protected:
  // Content, stream and key are pushed together, so one index finds all three in their deques.
  void add(std::string key, std::string content) {
    contents_.push_back(std::move(content));
    streams_.push_back(compress(contents_.back()));
    keys_.push_back(std::move(key));
  }
  // For streams that do not match any content: the empty content only keeps the three deques in
  // step.
  void add_stream(std::string key, std::vector<unsigned char> stream) {
    contents_.emplace_back();
    streams_.push_back(std::move(stream));
    keys_.push_back(std::move(key));
  }
  // Builds the entries anew on each call. They sit in a member, not in a local, so they still
  // exist after the return; the next call clears them, so a table should not be used past it.
  AssetTable table() {
    entries_.clear();
    for (std::size_t i = 0; i < keys_.size(); ++i) entries_.push_back({keys_[i], streams_[i]});
    return entries_;
  }

  void SetUp() override {
    add("/index.html", "<!doctype html><div id=app></div>");
    add("/about.html", "<p>about</p>");
    add("/docs/index.html", "<p>docs</p>");
    add("/assets/index-AbC.js", "export const x = 1;");
    add("/assets/index-AbC.css", "body{}");
    add("/images/bg.png", kWebp);
    add("/images/logo.png", kPng);
    add("/fonts/font.ttf", std::string("\0\1\0\0font", 8));
    add("/rem.json", R"({"servers":[]})");
    add("/with space.txt", "spaced");
    add("/LICENSE", "no extension");
    std::vector<unsigned char> corrupt = compress("the broken file");
    // Half a stream has a valid beginning but no end, so decoding starts and then runs out of
    // input.
    corrupt.resize(corrupt.size() / 2);
    add_stream("/broken.js", corrupt);
  }

  // A deque leaves its elements in place when it grows at the end, so references to keys and
  // streams stay valid while more are added.
  std::deque<std::string> keys_;
  std::deque<std::string> contents_;
  std::deque<std::vector<unsigned char>> streams_;
  std::vector<AssetEntry> entries_;
};

// Each row names the entry that must answer. Checking the bytes as well as the key shows that the
// content belongs to that entry and not just its name.
TEST_F(AssetTableTest, EachRequestFindsItsAssetOrFallsBackToThePage) {
  struct Case {
    std::string path;
    std::string key;
  };
  const Case cases[] = {
      {"", "/index.html"},
      {"/", "/index.html"},
      {"/index.html", "/index.html"},
      {"/assets/index-AbC.js", "/assets/index-AbC.js"},
      {"/assets/index-AbC.js?v=12#top", "/assets/index-AbC.js"},  // query and fragment ignored
      {"/rem.json", "/rem.json"},
      {"/about", "/about.html"},       // then with ".html"
      {"/docs", "/docs/index.html"},   // then with "/index.html"
      {"/docs/", "/docs/index.html"},  // one trailing "/" dropped first
      {"/about/", "/about.html"},
      {"/home", "/index.html"},  // a route of the page
      {"/home/settings", "/index.html"},
      {"/onboard/confirm/", "/index.html"},
      {"/with%20space.txt", "/with space.txt"},  // percent-escapes decoded
      {"/%61ssets/index-AbC.css", "/assets/index-AbC.css"},
      {"/bad%zzescape", "/index.html"},  // an invalid escape stays as it is
      {"/%", "/index.html"},
      {"/../../etc/passwd", "/index.html"},  // never a file of the disk
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/assets/..%2f..%2fetc%2fpasswd", "/index.html"},
      {"/about.html//", "/index.html"},         // only one "/" is dropped
      {"/broken.js", "/index.html"},            // a stream that does not decode is no asset
      {"/ASSETS/index-AbC.js", "/index.html"},  // keys are compared exactly
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto served = serve_asset(table(), c.path);
    ASSERT_TRUE(served);
    EXPECT_EQ(served->key, c.key);
    // The position of the expected key is also that of its content. A key in the cases must
    // therefore be one that SetUp added: otherwise the position is one past the end.
    const auto at = std::find(keys_.begin(), keys_.end(), c.key) - keys_.begin();
    EXPECT_EQ(served->bytes, contents_[static_cast<std::size_t>(at)]);
  }
}

// The type belongs to the entry that answered, not to the path asked for: "/about" has no
// extension, yet it is "text/html" because "/about.html" answers it.
TEST_F(AssetTableTest, MediaTypesComeFromTheContentFirstThenTheName) {
  struct Case {
    std::string path;
    std::string type;
  };
  const Case cases[] = {
      {"/index.html", "text/html"},
      {"/about", "text/html"},
      {"/assets/index-AbC.js", "text/javascript"},
      {"/assets/index-AbC.css", "text/css"},
      {"/images/bg.png", "image/webp"},  // a WebP picture named .png
      {"/images/logo.png", "image/png"},
      {"/fonts/font.ttf", "font/ttf"},
      {"/rem.json", "application/json"},
      {"/with%20space.txt", "text/plain"},
      {"/LICENSE", "application/octet-stream"},
  };
  for (const Case& c : cases) {
    auto served = serve_asset(table(), c.path);
    ASSERT_TRUE(served) << c.path;
    EXPECT_EQ(served->media_type, c.type) << c.path;
  }
}

// In the first rows the name and the leading bytes disagree, so the result tells which one
// decided. Where no signature matches, the extension decides, and an unknown or missing extension
// gives "application/octet-stream".
TEST(MediaTypeTest, SignaturesWinOverNames) {
  struct Case {
    std::string path;
    std::string content;
    std::string type;
  };
  const Case cases[] = {
      {"/a.png", kWebp, "image/webp"},
      {"/a.webp", kPng, "image/png"},
      {"/a.js", "\xff\xd8\xff\xe0 jpeg", "image/jpeg"},
      {"/a.bin", "GIF89a...", "image/gif"},
      {"/a.txt", "wOF2....", "font/woff2"},
      {"/a.ttf", "OTTO....", "font/otf"},
      {"/a.PNG", "not a picture", "image/png"},  // the extension in any case
      {"/a.wav", "RIFF\x04\x00\x00\x00WAVE", "audio/wav"},
      {"/RIFF.png", "RIFF", "image/png"},  // too short for a RIFF form
      {"/archive.tar.gz", "x", "application/octet-stream"},
      {"/dir.js/file", "x", "application/octet-stream"},  // the extension is the name's
  };
  for (const Case& c : cases) EXPECT_EQ(media_type_of(c.path, c.content), c.type) << c.path;
}

TEST(AssetLookupTest, StreamsLongerThanTheWindowsDecodeWhole) {
  // The sizes sit on both sides of 4096 and far beyond it. Size 0 matters too: an empty content
  // must decode to an empty value, which differs from no value.
  for (const std::size_t size : {0u, 1u, 4095u, 4096u, 4097u, 300'000u}) {
    const std::string bytes = random_bytes(size, static_cast<unsigned>(size));
    const auto stream = compress(bytes);
    auto decoded = decode_brotli(stream);
    ASSERT_TRUE(decoded) << size;
    // Compared inside EXPECT_TRUE so that a failure prints the size and not up to 300,000 raw
    // bytes.
    EXPECT_TRUE(*decoded == bytes) << size;
  }
  // Highly compressible: the output window fills many times from one input window.
  const std::string zeros(1'000'000, '\0');
  auto decoded = decode_brotli(compress(zeros));
  ASSERT_TRUE(decoded);
  EXPECT_TRUE(*decoded == zeros);
}

// Three kinds of damage: a stream that lacks its last 10 bytes, a complete one followed by one
// more byte, and bytes that were never a stream. The second shows that a stream must end exactly
// where the data ends.
TEST(AssetLookupTest, BrokenStreamsDoNotDecode) {
  const auto stream = compress(random_bytes(20'000, 7));
  std::vector<unsigned char> cut(stream.begin(),
                                 stream.begin() + static_cast<long>(stream.size() - 10));
  std::vector<unsigned char> longer = stream;
  longer.push_back(0);
  std::vector<unsigned char> garbage(5000, 0xff);
  for (const auto& broken : {cut, longer, garbage}) EXPECT_FALSE(decode_brotli(broken));
}

// The fall-back needs an entry "/index.html". Without one, both the root and an unknown path get
// no answer, while an exact key is still found.
TEST(AssetLookupTest, WithoutThePageNothingIsServed) {
  const auto stream = compress("x");
  const AssetEntry entries[] = {{"/other.js", stream}};
  EXPECT_FALSE(serve_asset(entries, "/"));
  EXPECT_FALSE(serve_asset(entries, "/missing"));
  EXPECT_FALSE(lookup_asset(entries, "/missing"));
  EXPECT_EQ(lookup_asset(entries, "/other.js"), "x");
}

// Runs over the table built into the program instead of one made here. Keys need their leading
// slash because request paths are compared with them exactly.
TEST(EmbeddedAssetsTest, EveryEntryDecodesAndThePageIsThere) {
  const AssetTable table = embedded_assets();
  ASSERT_FALSE(table.empty());
  bool page = false;
  for (const AssetEntry& entry : table) {
    EXPECT_TRUE(entry.key.starts_with("/")) << entry.key;
    EXPECT_TRUE(decode_brotli(entry.data)) << entry.key;
    page = page || entry.key == "/index.html";
  }
  EXPECT_TRUE(page);
}

}  // namespace
}  // namespace vv
