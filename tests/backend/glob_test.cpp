/*
 * Runs a table of patterns and texts through glob_matches, where a star covers a run of
 * characters, even an empty one, and a question mark covers exactly one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/permissions/url_pattern.hpp"

namespace vv {
namespace {

TEST(Glob, MatchesTheWholeText) {
  struct Case {
    std::string pattern;
    std::string text;
    bool matches;
  };
  // The pattern has to use up the text: a*b*c fits aXbYbc with X and Yb under the stars, while
  // aXbYb has no final c.
  const std::vector<Case> cases{
      {"main", "main", true},
      {"main", "mains", false},
      {"*", "", true},
      {"*", "anything", true},
      {"m?in", "main", true},
      {"m?in", "min", false},
      {"*.example", "a.b.example", true},
      {"*.example", "example", false},
      {"a*b*c", "aXbYbc", true},
      {"a*b*c", "aXbYb", false},
      // A literal "*" or "?" in the text is text like any other.
      {"*", "*m", true},
      {"*", "**", true},
      {"*m", "*m", true},
      {"**", "*", true},
      {"*.example", "*.example", true},
      {"a*", "a*b", true},
      {"?", "*", true},
      {"?m", "*m", true},
      {"*x", "*m", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(glob_matches(c.pattern, c.text), c.matches) << '"' << c.pattern << "\" on \"" << c.text << '"';
  }
}

}  // namespace
}  // namespace vv
