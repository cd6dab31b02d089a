#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <string>
#include <unordered_set>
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

// The set against a standard set of strings over sequences of inserts and probes, from tables of
// first sizes and of texts (the empty text early, before any growth, and late), so that every
// growth, and what it carries over, is compared.
TEST(TextViewSet, AnswersAsAStandardSetThroughItsGrowth) {
  struct Sequence {
    std::string name;
    std::size_t room;
    std::size_t operations;
    std::size_t distinct;      // texts drawn from
    std::size_t empty_every;   // every so many operations the empty text; 0: never
    std::size_t empty_first;   // the first operation that may be the empty text
  };
  const Sequence sequences[] = {
      {"no room, the empty text first", 0, 3'000, 1'000, 97, 0},
      {"no room, the empty text only after growing", 0, 3'000, 1'000, 211, 100},
      {"room for a few, many repeats", 3, 4'000, 300, 50, 1},
      {"room for everything", 2'000, 3'000, 1'000, 101, 0},
      {"no empty text", 1, 3'000, 2'000, 0, 0},
      {"room for one, one text", 1, 50, 1, 7, 3},
  };
  for (const Sequence& sequence : sequences) {
    SCOPED_TRACE(sequence.name);
    // The texts live in a pool apart from the probes: the set must compare contents.
    std::deque<std::string> pool;
    std::uint64_t state = 0x9e3779b97f4a7c15u;
    const auto next = [&] {
      state ^= state << 13;
      state ^= state >> 7;
      state ^= state << 17;
      return state;
    };
    TextViewSet set(sequence.room);
    std::unordered_set<std::string> expected;
    for (std::size_t op = 0; op < sequence.operations; ++op) {
      const bool empty =
          sequence.empty_every != 0 && op >= sequence.empty_first && op % sequence.empty_every == 0;
      const std::string text =
          empty ? std::string() : "mods/part-" + std::to_string(next() % sequence.distinct);
      if (next() % 4 == 0) {
        // A probe, of a text that may or may not be there, and of one never inserted.
        EXPECT_EQ(set.contains(text), expected.contains(text)) << op << " " << text;
        EXPECT_FALSE(set.contains(text + "/")) << op;
      } else {
        pool.push_back(text);
        set.insert(pool.back());
        expected.insert(text);
      }
      ASSERT_EQ(set.size(), expected.size()) << "after operation " << op;
    }
    for (const std::string& text : expected) EXPECT_TRUE(set.contains(std::string(text))) << text;
    EXPECT_EQ(set.contains(""), expected.contains(""));
  }
}

}  // namespace
}  // namespace vv
