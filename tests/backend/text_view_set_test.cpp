#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "helpers/text_view_set.hpp"

namespace vv {
namespace {

TEST(TextViewSet, HoldsEachTextOnceAndFindsOnlyWhatItHolds) {
  // Texts made apart from each other, some equal: the set compares contents, not places.
  std::vector<std::string> texts;
  for (int n = 0; n < 5'000; ++n) texts.push_back("config/part-" + std::to_string(n % 2'500));
  texts.push_back("");
  texts.push_back("");
  for (const std::size_t room : {std::size_t{0}, std::size_t{3}, texts.size()}) {
    TextViewSet set(room);
    EXPECT_FALSE(set.contains("")) << room;
    for (const std::string& text : texts) set.insert(text);
    EXPECT_EQ(set.size(), 2'501u) << "room for " << room;
    for (const std::string probe : {"config/part-0", "config/part-2499", ""}) {
      EXPECT_TRUE(set.contains(probe)) << probe << ", room for " << room;
    }
    for (const std::string probe : {"config/part-2500", "config/part-", "config/part-00", "x"}) {
      EXPECT_FALSE(set.contains(probe)) << probe << ", room for " << room;
    }
  }
}

}  // namespace
}  // namespace vv
