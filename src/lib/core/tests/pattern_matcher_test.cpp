// Wildcard patterns: whole names as the mail reader matches them, and patterns found
// inside longer texts.
#include "lib/core/pattern_matcher.h"

#include <gtest/gtest.h>

namespace {

// Start and length default to zero, so a row that expects no match leaves them out, and the loop
// reads them only for matching rows.
struct PatternCase {
  const char16_t* pattern;
  int caseSensitive, wildcards, wholeText;
  const char16_t* text;
  int matches;
  unsigned start = 0, length = 0;  // checked when it matches
};

TEST(QvPatternMatcher, Matches) {
  // A star also stands for no characters, so "a*b" takes "ab". After a leading star the expected
  // length covers only the literal part: "*de" in "abcdefg" gives start 0 and length 2. A trailing
  // star runs to the end of the text: "cd*" gives start 2 and length 5. A backslash makes a star
  // literal, while in "a\\?c" the question mark still takes any character, and with wildcards off
  // both signs are plain text.
  const PatternCase cases[] = {
      {.pattern = u"*.qvm", .caseSensitive = 0, .wildcards = 1, .wholeText = 1, .text = u"order.QvM", .matches = 1,
       .start = 0, .length = 4},
      {.pattern = u"*.qvm", .caseSensitive = 0, .wildcards = 1, .wholeText = 1, .text = u"order.qvm.bak", .matches = 0},
      {.pattern = u"*.qvm", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"order.QVM", .matches = 0},
      {.pattern = u"a*b", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"axxxb", .matches = 1, .start = 0,
       .length = 5},
      {.pattern = u"a*b", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"ab", .matches = 1, .start = 0,
       .length = 2},
      {.pattern = u"a*b", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"abc", .matches = 0},
      {.pattern = u"a*b", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"xab", .matches = 0},
      {.pattern = u"a?c", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"azc", .matches = 1, .start = 0,
       .length = 3},
      {.pattern = u"a?c", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"ac", .matches = 0},
      {.pattern = u"a\\*c", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"a*c", .matches = 1, .start = 0,
       .length = 3},
      {.pattern = u"a\\*c", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"axc", .matches = 0},
      {.pattern = u"a\\?c", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"axc", .matches = 1, .start = 0,
       .length = 3},
      {.pattern = u"a\\*", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"a*", .matches = 1, .start = 0,
       .length = 2},
      {.pattern = u"a\\*", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"abc", .matches = 0},
      {.pattern = u"a*c", .caseSensitive = 1, .wildcards = 0, .wholeText = 1, .text = u"abc", .matches = 0},
      {.pattern = u"a*c", .caseSensitive = 1, .wildcards = 0, .wholeText = 1, .text = u"a*c", .matches = 1, .start = 0,
       .length = 3},
      {.pattern = u"a?c", .caseSensitive = 1, .wildcards = 0, .wholeText = 1, .text = u"abc", .matches = 0},
      {.pattern = u"cde", .caseSensitive = 1, .wildcards = 1, .wholeText = 0, .text = u"abcdefg", .matches = 1,
       .start = 2, .length = 3},
      {.pattern = u"cd*", .caseSensitive = 1, .wildcards = 1, .wholeText = 0, .text = u"abcdefg", .matches = 1,
       .start = 2, .length = 5},
      {.pattern = u"*de", .caseSensitive = 1, .wildcards = 1, .wholeText = 0, .text = u"abcdefg", .matches = 1,
       .start = 0, .length = 2},
      {.pattern = u"b*e*g", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"bxexg", .matches = 1,
       .start = 0, .length = 5},
      {.pattern = u"**", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"anything", .matches = 1,
       .start = 0, .length = 8},
      {.pattern = u"", .caseSensitive = 1, .wildcards = 1, .wholeText = 1, .text = u"anything", .matches = 1,
       .start = 0, .length = 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const PatternCase& c = cases[i];
    qvPatternMatcher m(qvString(c.pattern), c.caseSensitive, c.wildcards, c.wholeText);
    // No row expects a length of 99, so a match that forgets to write the length fails here.
    unsigned start = 0, length = 99;
    EXPECT_EQ(m.MatchPattern(qvString(c.text), start, length), c.matches) << "case " << i;
    if (c.matches) {
      EXPECT_EQ(start, c.start) << "case " << i;
      EXPECT_EQ(length, c.length) << "case " << i;
    }
  }
}

TEST(QvPatternMatcher, SegmentSearchAndCopies) {
  // The matcher's own pattern has no bearing on the segment calls below: they pass their segment
  // as an argument, and "x" occurs in none of their texts.
  qvPatternMatcher m(qvString(u"x"), 1, 1, 0);
  unsigned at = 3;
  // The position is both input and output. "b?d" fits at 1 and at 5, and a search begun at 3 must
  // pass over the first and report 5.
  EXPECT_EQ(m.MatchLimitedPattern(qvString(u"ab?dab?d"), qvString(u"b?d"), at), 1);
  EXPECT_EQ(at, 5u);
  at = 1;
  // The "c" at index 2 fits, but the segment then runs past the end of the text, which counts as a
  // miss.
  EXPECT_EQ(m.MatchLimitedPattern(qvString(u"abc"), qvString(u"cd"), at), 0);
  EXPECT_EQ(at, 1u);  // unchanged on a miss
  // The position is still 1 here, beyond the end of the empty text, and an empty segment is found
  // all the same.
  EXPECT_EQ(m.MatchLimitedPattern(qvString(u""), qvString(u""), at), 1);

  qvPatternMatcher copy = qvPatternMatcher(qvString(u"*.QVM"), 0, 1, 1);
  // The pattern is upper case and the text lower case, so ignoring case has to work on the
  // pattern's letters as well as on the text's.
  unsigned s = 0, n = 0;
  EXPECT_EQ(copy.MatchPattern(qvString(u"a.qvm"), s, n), 1);
  EXPECT_EQ(copy.Type(), 16451);
  EXPECT_EQ(copy.NewInstance(), nullptr);
}

}  // namespace
