#include "util/white_space.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tarnwick {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST(WhiteSpaceTest, SplitsAtRunsOfUnicodeWhiteSpace) {
  EXPECT_THAT(split_white_space("  a   b\tc\r\nd\u00a0e\u2028f\u3000g\u0085h  "),
              ElementsAre("a", "b", "c", "d", "e", "f", "g", "h"));
  EXPECT_THAT(split_white_space(" \t\n "), IsEmpty());
  EXPECT_THAT(split_white_space(""), IsEmpty());
  // Other characters, also ill-formed bytes (a lone 0x85 is not U+0085), stay inside a piece.
  EXPECT_THAT(split_white_space("ä\u200bß x\x85y \xC2"), ElementsAre("ä\u200bß", "x\x85y", "\xC2"));
}

TEST(WhiteSpaceTest, TrimsBothEnds) {
  EXPECT_EQ(trim_white_space(" \t net.Main\u00a0\u3000\r"), "net.Main");
  EXPECT_EQ(trim_white_space("a b"), "a b");
  EXPECT_EQ(trim_white_space("\x85x\x85"), "\x85x\x85");
  EXPECT_EQ(trim_white_space("\u2003"), "");
}

}  // namespace
}  // namespace tarnwick
