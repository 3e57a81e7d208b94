#include <string>

#include "printagent/merge/im_stream.h"
#include "printagent/merge/tests/merge_fixture.h"
#include "printagent/merge/variables.h"

namespace {

class ReplaceLineTest : public MergeTest {
 protected:
  void SetUp() override {
    MergeTest::SetUp();
    ResetLineReplacement();
  }
  void TearDown() override {
    ResetLineReplacement();
    MergeTest::TearDown();
  }
};

TEST_F(ReplaceLineTest, GroupVariablesReplaceWholeLines) {
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!", "1"), 0);
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!^field!A", "^field B"), 0);
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!caf!!", "long replacement"), 0);
  struct Case {
    std::string line;
    std::size_t n;
    std::string want;
  } cases[] = {
      {"^field A", 100, "^field B"},
      {"^field A\n", 100, "^field B\n"},
      {"^field A\r\n", 100, "^field B\n"},
      {"^field A\n", 9, "^field B"},  // no room for the line feed
      {"^field\tA", 100, "^field B"},
      {"caf\xC3\xA9", 5, "long"},
      {"^field  A", 100, "^field  A"},  // no variable of that key
      {"other", 100, "other"},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string line = cases[i].line;
    ReplaceDataLine(line, cases[i].n);
    EXPECT_EQ(line, cases[i].want) << "case " << i;
  }
}

TEST_F(ReplaceLineTest, DecidedOnceAtTheFirstCall) {
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!x", "y"), 0);
  std::string line = "x";
  ReplaceDataLine(line, 10);  // "!Replace!" is not set: off for the process
  EXPECT_EQ(line, "x");
  ASSERT_EQ(SetVar(kScopeGroup, "!Replace!", "1"), 0);
  ReplaceDataLine(line, 10);
  EXPECT_EQ(line, "x");
}

}  // namespace
