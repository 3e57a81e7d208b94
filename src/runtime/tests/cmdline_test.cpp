#include "runtime/cmdline.h"

#include "runtime/tests/runtime_fixture.h"

namespace {

using CmdLineTest = RuntimeTest;
using Args = std::vector<std::string>;

TEST(CmdLineTokenize, Splits) {
  struct Case {
    const char* text;
    Args want;
  } cases[] = {
      {"prog -a b", {"prog", "-a", "b"}},
      {"  \t spaced\n\vout\r ", {"spaced", "out"}},
      {"\"a b\" c", {"a b", "c"}},
      {"\"abc\"def", {"abc", "def"}},           // a quoted group ends its argument
      {"ab\"c d\" e", {"abc d", "e"}},         // a quote inside a word opens there
      {"'single q' x", {"single q", "x"}},
      {"\"it's\" y", {"it's", "y"}},            // the other quote is an ordinary character
      {"a\"\"b", {"ab"}},                     // "" collapses to one quote, which then opens
      {"x \"", {"x", ""}},                      // a last lone quote: one empty argument
      {"\"\"\"\"", {"\""}},
      {"\"\"\"x", {"\"x"}},                   // the character after an opening quote is taken as is
      {"", {}},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Args got;
    EXPECT_EQ(CmdLineTokenize(cases[i].text, got), 0) << "case " << i;
    EXPECT_EQ(got, cases[i].want) << "case " << i;
  }
}

TEST(CmdLineJoin, QuotesArgumentsWithWhiteSpace) {
  EXPECT_EQ(CmdLineJoin({"prog", "a b", "c"}), "prog \"a b\" c ");
  EXPECT_EQ(CmdLineJoin({"C:\\qv\\qvmerge.exe -aiix.ini form"}), "\"C:\\qv\\qvmerge.exe\"  -aiix.ini form");
  EXPECT_EQ(CmdLineJoin({"plain"}), "plain");
  Args back;
  ASSERT_EQ(CmdLineTokenize(CmdLineJoin({"prog", "a b", "c"}), back), 0);
  EXPECT_EQ(back, (Args{"prog", "a b", "c"}));
  ASSERT_EQ(CmdLineTokenize(CmdLineJoin({"C:\\qv\\qvmerge.exe -aiix.ini form"}), back), 0);
  EXPECT_EQ(back, (Args{"C:\\qv\\qvmerge.exe", "-aiix.ini", "form"}));
  // Quote characters of an argument come back whole: it is enclosed in the other kind.
  const Args quoted{"prog", "say \"hi\".pdf", "O'Brien.pdf", "it's a b", "\"", "'"};
  EXPECT_EQ(CmdLineJoin(quoted), "prog 'say \"hi\".pdf' \"O'Brien.pdf\" \"it's a b\" '\"' \"'\" ");
  ASSERT_EQ(CmdLineTokenize(CmdLineJoin(quoted), back), 0);
  EXPECT_EQ(back, quoted);
}

TEST_F(CmdLineTest, ExpandsIndirectFiles) {
  Write("outer", "-x\r\n@inner\tlast");
  Write("inner", "deep1 deep2\n");
  struct Case {
    const char* text;
    int rc;
    const char* want;
  } cases[] = {
      {"prog @outer end", 0, "prog -x  deep1 deep2  last end"},
      {"@inner", 0, "deep1 deep2 "},
      {"prog user@host @outer", 0, "prog user@host @outer"},  // first '@' is inside a word: stop
      {"prog x@y", 0, "prog x@y"},
      {"prog\t@outer", 0, "prog\t@outer"},  // only a blank before '@' starts a word
      {"prog @missing", -604, nullptr},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    std::string text = cases[i].text;
    EXPECT_EQ(CmdLineExpandIndirect(text), cases[i].rc) << "case " << i;
    if (cases[i].want) {
      EXPECT_EQ(text, cases[i].want) << "case " << i;
    }
  }
}

TEST_F(CmdLineTest, SelfIncludingFileIsBounded) {
  Write("loop", "a @loop");
  std::string text = "@loop";
  EXPECT_EQ(CmdLineExpandIndirect(text), -604);
  Write("bomb", "@bomb @bomb");
  text = "@bomb";
  EXPECT_EQ(CmdLineExpandIndirect(text), -604);
}

TEST_F(CmdLineTest, SplitReportsFailures) {
  Args args;
  EXPECT_EQ(CmdLineSplit("prog @nofile", args), -604);
  Write("ok", "a \"b c\"");
  EXPECT_EQ(CmdLineSplit("prog @ok", args), 0);
  EXPECT_EQ(args, (Args{"prog", "a", "b c"}));
}

}  // namespace
