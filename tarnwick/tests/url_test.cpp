/*
 * Checks by a table of texts and expected results how encode_path_segment makes one URL path
 * segment from any bytes.
 */
#include "util/url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

TEST(EncodePathSegment, OrdinaryVersionsStayAndEverythingElseIsEncoded) {
  // "." and ".." are encoded although "..." stays, since URL resolution treats those two as steps.
  // The explicit length 3 keeps the NUL byte inside the text.
  const struct {
    std::string text;
    std::string segment;
  } cases[] = {
      {"0.16.9", "0.16.9"},
      {"21.4.111-beta", "21.4.111-beta"},
      {"0.8.9+build.203", "0.8.9+build.203"},
      {"1.20.1", "1.20.1"},
      {"23w31a", "23w31a"},
      {"a~b_c!$&'()*,;=:@", "a~b_c!$&'()*,;=:@"},
      {"", ""},
      {"1.20 pre1", "1.20%20pre1"},
      {"a/b\\c", "a%2Fb%5Cc"},
      {"v?x=1#f", "v%3Fx=1%23f"},
      {"100%", "100%25"},
      {"\"<>[]^`{|}", "%22%3C%3E%5B%5D%5E%60%7B%7C%7D"},
      {std::string("a\0b", 3) + "\t\n\x7f", "a%00b%09%0A%7F"},
      {"\xC3\xA9\xFF", "%C3%A9%FF"},
      {".", "%2E"},
      {"..", "%2E%2E"},
      {"...", "..."},
      {"../x", "..%2Fx"},
  };
  for (const auto& c : cases) EXPECT_EQ(encode_path_segment(c.text), c.segment) << c.text;
}

}  // namespace
}  // namespace tarnwick
