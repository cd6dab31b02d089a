/*
 * Fixed pairs show which texts decode and which are refused, then a round trip through the encoder
 * shows that both directions agree. A refused text gives no value, which differs from the empty
 * string that an empty text decodes to.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "lib/plugins/base64.hpp"

namespace vv {
namespace {

// Padding is required and may only end the text, and neither whitespace nor the URL alphabet's "-"
// and "_" is accepted.
TEST(Base64, DecodesOnlyBase64) {
  struct Case {
    std::string text;
    std::optional<std::string> bytes;
  };
  const std::vector<Case> cases{
      {"", ""},
      {"YQ==", "a"},
      {"YWI=", "ab"},
      {"YWJj", "abc"},
      {"+/+/", "\xfb\xff\xbf"},
      {"YQ", std::nullopt},
      {"Y===", std::nullopt},
      {"YQ==YQ==", std::nullopt},
      {"YW Jj", std::nullopt},
      {"YWJj\n", std::nullopt},
      {"YW-j", std::nullopt},
      {"YW_j", std::nullopt},
      {std::string("YW\0j", 4), std::nullopt},
      // Bytes above 0x7F, alone and in UTF-8 letters.
      {"\xff" "3+5", std::nullopt},
      {"\x80" "AAA", std::nullopt},
      {"AA\xc3\xa9", std::nullopt},
      {"YWJj\xfe", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(base64_decode(c.text), c.bytes) << testing::PrintToString(c.text);
  }
}

TEST(Base64, EveryByteComesBack) {
  std::string bytes;
  // The counter is an int because a char could not reach 256 to end the loop.
  for (int b = 0; b < 256; ++b) bytes.push_back(static_cast<char>(b));
  // A step of 37 leaves remainder 1 when divided by 3, so the lengths 0, 37 and 74 need no, two
  // and one padding characters.
  for (std::size_t length = 0; length <= bytes.size(); length += 37) {
    const std::string part = bytes.substr(0, length);
    EXPECT_EQ(base64_decode(base64_encode(part)), part) << length;
  }
}

}  // namespace
}  // namespace vv
