#include "jobdb/wildcard.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(Wildcard, Match) {
  struct Case {
    const char* pattern;
    const char* text;
    bool caseSensitive;
    bool questionSkipsStar;
    bool result;
  } cases[] = {
      {"", "", false, false, true},
      {"", "a", false, false, false},
      {"*", "", false, false, true},
      {"*", "any text", false, false, true},
      {"a*b", "ab", false, false, true},
      {"a*b", "axxb", false, false, true},
      {"a*b", "axxbc", false, false, false},
      {"?", "", false, false, false},
      {"??", "ab", false, false, true},
      {"?", "*", false, true, false},
      {"?", "*", false, false, true},
      {"*", "*", false, true, true},
      {"*?", "*", false, true, false},
      {"\\*", "*", false, false, true},
      {"\\*", "a", false, false, false},
      {"\\?", "?", false, false, true},
      {"\\?", "x", false, false, false},
      {"\\\\", "\\", false, false, true},
      {"AbC", "aBc", false, false, true},
      {"AbC", "aBc", true, false, false},
      // Bytes from 0x80 up never fold.
      {"\xC4", "\xE4", false, false, false},
      {"***a**", "xxa", false, false, true},
      {"*.jmd", "jobs.JMD", false, false, true},
      {"*.jmd", "jobs.JMD", true, false, false},
      {"a*b*c", "aXbYbZc", false, false, true},
      {"a*b*c", "aXbYbZ", false, false, false},
      // A lone backslash at the end matches nothing more.
      {"a\\", "a", false, false, true},
      {"a\\", "ab", false, false, false},
      {"\\", "", false, false, true},
      {"*\\", "abc", false, false, true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(WildcardMatch(c.pattern, c.text, c.caseSensitive, c.questionSkipsStar), c.result) << "case " << i;
    if (!c.questionSkipsStar) {
      EXPECT_EQ(WildcardCompare(c.pattern, c.text, c.caseSensitive), c.result) << "case " << i;
    }
  }
}

// Many stars against a long text that never matches: the answer comes at once rather than
// after trying every way of sharing the text among the stars.
TEST(Wildcard, ManyStarsStayFast) {
  std::string pattern;
  for (int i = 0; i < 40; ++i) pattern += "*a";
  pattern += "b";
  std::string text(5000, 'a');
  EXPECT_FALSE(WildcardCompare(pattern.c_str(), text.c_str(), true));
  text += "b";
  EXPECT_TRUE(WildcardCompare(pattern.c_str(), text.c_str(), true));
}

}  // namespace
