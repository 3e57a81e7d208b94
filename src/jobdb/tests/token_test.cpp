#include "jobdb/token.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct Read {
  std::string token;
  bool cut;
};

// Reads every token of a line (and one more, which must be empty) with a buffer of size.
std::vector<Read> ReadAll(std::string line, std::size_t size) {
  std::vector<Read> out;
  std::vector<char> buf(size);
  bool cut = TokenNext(line.data(), buf.data(), size);
  for (int i = 0; i < 20; ++i) {
    out.push_back({buf.data(), cut});
    if (buf[0] == '\0') break;
    cut = TokenNext(nullptr, buf.data(), size);
  }
  return out;
}

TEST(Token, Next) {
  struct Case {
    const char* line;
    std::size_t size;
    std::vector<Read> reads;  // ends with the empty token
  } cases[] = {
      {"  abc   def", 64, {{"abc", false}, {"def", false}, {"", false}}},
      {"\"a b\" c", 64, {{"a b", false}, {"c", false}, {"", false}}},
      {"\"\"", 64, {{"\"", false}, {"", false}}},
      {"\"x\"\"y\"", 64, {{"x\"y", false}, {"", false}}},  // doubled inside quotes
      {"x\"\"y", 64, {{"x\"y", false}, {"", false}}},      // and outside
      {"abcdefghij z", 5, {{"abcd", true}, {"z", false}, {"", false}}},
      {"\tone\r\ntwo\v\fthree", 64, {{"one", false}, {"two", false}, {"three", false}, {"", false}}},
      {"lone\" quote opens", 64, {{"lone quote opens", false}, {"", false}}},
      {"", 64, {{"", false}}},
      {"   ", 64, {{"", false}}},
      {"ab", 1, {{"", true}}},  // a 1-byte buffer holds only the NUL
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::vector<Read> got = ReadAll(cases[i].line, cases[i].size);
    ASSERT_EQ(got.size(), cases[i].reads.size()) << "case " << i;
    for (std::size_t j = 0; j < got.size(); ++j) {
      EXPECT_EQ(got[j].token, cases[i].reads[j].token) << "case " << i << " token " << j;
      EXPECT_EQ(got[j].cut, cases[i].reads[j].cut) << "case " << i << " token " << j;
    }
  }
}

TEST(Token, AfterTheLastTokenStaysEmpty) {
  char line[] = "only";
  char buf[16];
  TokenNext(line, buf, sizeof buf);
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(TokenNext(nullptr, buf, sizeof buf));
    EXPECT_STREQ(buf, "");
  }
  // A cut token leaves the position after the whole token.
  char line2[] = "abcdefghij rest";
  char small[5];
  EXPECT_TRUE(TokenNext(line2, small, sizeof small));
  EXPECT_STREQ(TokenPosition(), " rest");
}

TEST(Token, EmptyBeforeAnyLine) {
  TokenReset();
  char buf[8] = "x";
  EXPECT_FALSE(TokenNext(nullptr, buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(TokenFind(nullptr, "*", false), nullptr);
  TokenSkip(nullptr);  // nothing to do, nothing touched
}

TEST(Token, FindReadAndSkip) {
  char line[] = "abc -axx1 def";
  char* at = TokenFind(line, "-axx*", false);
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at, line + 3);  // the blank before -axx1
  char buf[32];
  TokenNext(at, buf, sizeof buf);
  EXPECT_STREQ(buf, "-axx1");
  TokenSkip(at);
  EXPECT_STREQ(line, "abc def");
  // Going on from the position finds the rest of the line only.
  TokenNext(nullptr, buf, sizeof buf);
  EXPECT_STREQ(buf, "def");
}

TEST(Token, FindCases) {
  struct Case {
    const char* line;
    const char* pattern;
    bool caseSensitive;
    int at;  // offset of the result, -1 for none
  } cases[] = {
      {"abc -axx1 def", "-axx*", false, 3},
      {"abc -AXX1 def", "-axx*", true, -1},
      {"abc -AXX1 def", "-axx*", false, 3},
      {"-asn1 x", "-asn*", false, 0},
      {"a b c", "z", false, -1},
      {"a \"quoted one\" c", "quoted*", false, 1},
      {"", "*", false, -1},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string line = cases[i].line;
    char* r = TokenFind(line.data(), cases[i].pattern, cases[i].caseSensitive);
    EXPECT_EQ(r ? static_cast<int>(r - line.data()) : -1, cases[i].at) << "case " << i;
  }
}

// A token longer than the find buffer is compared cut to 1024 characters.
TEST(Token, FindCutsLongTokens) {
  std::string line = "x " + std::string(2000, 'a') + "b y";
  EXPECT_EQ(TokenFind(line.data(), "*b", true), nullptr);
  EXPECT_EQ(TokenFind(line.data(), std::string(1024, 'a').c_str(), true), line.data() + 1);
}

TEST(Token, SkipFromTheLine) {
  char line[] = "  first second third";
  TokenSkip(line);
  EXPECT_STREQ(line, " second third");
  TokenSkip(nullptr);
  EXPECT_STREQ(line, " third");
  TokenSkip(nullptr);
  EXPECT_STREQ(line, "");
}

}  // namespace
