// The section engine and item extraction.
#include "transform/tests/transform_fixture.h"

namespace {

using transtest::Agent;

struct EngineCase {
  const char* name;
  std::string definition;
  std::string input;
  std::string output;
};

void RunCases(const std::vector<EngineCase>& cases) {
  for (const EngineCase& ec : cases) {
    Agent a;
    EXPECT_EQ(a.Run(ec.definition, ec.input), ec.output) << ec.name;
  }
}

TEST(TransEngine, SectionSwitching) {
  // Two children of the default section on one page: with N the first in the definition
  // wins wherever its text is; the page's lines are all extracted for the winner.
  const std::string scripts = "#startscript *\n#endscript\n#startscript A\n#for w\nA:@w\n#endfor\n#endscript\n#startscript B\n#for w\nB:@w\n#endfor\n#endscript\n";
  RunCases({
      {"N: the first section in the definition wins",
       "O ' N 0 N N Y N O\nS * A 'alpha' 1 * 1 20\nS * B 'beta' 1 * 1 20\n"
       "E w A '' 1 1 * 1 3 0 0 ''\nE w B '' 1 1 * 1 3 0 0 ''\n" + scripts,
       "x\nbeta\nalpha\n", "A:x\nA:bet\nA:alp\n"},
      {"Y: each line may switch",
       "O ' N 0 N N Y Y O\nS * A 'alpha' 1 * 1 20\nS A B 'beta' 1 * 1 20\n"
       "E w A '' 1 1 * 1 3 0 0 ''\nE w B '' 1 1 * 1 3 0 0 ''\n" + scripts,
       "alpha\nbeta\n", "A:alp\nB:bet\n"},
  });
  // M: a grandchild whose text is on its parent's line is entered on that line too.
  const std::string m =
      "O ' N 0 N N Y M O\nS * P 'P' 1 * 1 10\nS P G 'G' 1 * 1 10\n"
      "E g G '' 1 1 * 1 3 0 0 ''\n#startscript *\n#endscript\n#startscript P\nP\n#endscript\n"
      "#startscript G\n#for g\nG:@g\n#endfor\n#endscript\n";
  RunCases({{"M: two levels on one line", m, "PG1\nxx\n", "P\nG:PG1\nG:xx\n"}});
  const std::string y = "O ' N 0 N N Y Y O" + m.substr(std::string("O ' N 0 N N Y M O").size());
  RunCases({{"Y: one level per line", y, "PG1\nPG2\n", "P\nG:PG2\n"}});
}

TEST(TransEngine, Extraction) {
  const std::string head = "O ' N 0 N N Y N O\n";
  const std::string script = "#startscript *\n#for v\n[@v.]\n#endfor\n#endscript\n";
  RunCases({
      {"columns 5 to 7 of every line", head + "E v * '' 1 1 * 5 7 0 0 ''\n" + script, "abcdefghi\n12345678\n",
       "[efg]\n[567]\n"},
      {"anchor and column offsets", head + "E v * 'TOTAL' 1 1 * 6 15 0 0 ''\n" + script, "  TOTAL 12.50 EUR 99 tail\n",
       "[12.50 EUR ]\n"},
      {"second occurrence", head + "E v * 'x' 2 1 * 1 2 0 0 ''\n" + script, "x1 x2 x3\n", "[2 ]\n"},
      {"quoted text is not searched", "O ' N 0 N N Y N O\nE v * 'x' 1 1 * 1 1 0 0 ''\n" + script, "'x' x9\n",
       "[9]\n"},
      {"line offsets take the lines below", head + "E v * 'Addr' 1 1 * 0 9 1 2 ''\n" + script,
       "Addr:\nStreet 1\nTown\nnext\n", "[Street 1\nTown]\n"},
      {"end text stops in the second line", head + "E v * 'Note' 1 1 1 0 20 0 2 'END'\n" + script,
       "Note one\nmore end here\nnot taken\n", "[Note one\nmore ]\n"},
      {"a start beyond the line gives an empty value", head + "E v * '' 1 1 * 10 12 0 0 ''\n#startscript *\n[@v.]\n#endscript\n",
       "short\n", "[]\n"},
      {"character pairs in order", head + "C 'a' 'ab'\nC 'b' 'c'\nE v * '' 1 1 * 0 0 0 0 ''\n" + script, "a\n",
       "[ac]\n"},
      {"delimited items in a report", "O ' N 0 N N Y N O;\nE v * ';' 1 1 * 1 20 0 0 ';'\n" + script,
       "a;'b;c';d\n", "[b;c]\n"},
  });
}

TEST(TransEngine, RelativeWindows) {
  const std::string def =
      "O ' N 0 N N Y Y O\nS * S 'START' 1 * 1 10\n"
      "E zero S '' 1 +0 +0 1 5 0 0 ''\nE one S '' 1 +1 +1 1 5 0 0 ''\n"
      "#startscript *\n#endscript\n#startscript S\n@zero.|@one.\n#endscript\n";
  RunCases({{"+0 is the recognising line, +1 the next", def, "x\nSTART\nafter\nlast\n", "START|after\n"}});
}

TEST(TransEngine, RegularExpressionSections) {
  // A section recognised by an extended expression on the whole line, with a relative
  // window of its own items.
  const std::string def =
      "O ' N 0 N N Y N O\nS * T '/^T[0-9]+ /' 1 *\n"
      "E id T '' 1 +0 +0 1 4 0 0 ''\n#startscript *\n#endscript\n#startscript T\n<@id.>\n#endscript\n";
  RunCases({{"regex", def, "no\n\fT12 a\nT x\n\fT3 b\n", "<T12 >\n<T3 b>\n"}});
}

TEST(TransEngine, Comparisons) {
  struct {
    const char* op;
    const char* line;
    bool match;
  } cases[] = {
      {"=", "xxABC", true},   {"==", "ABC", true},  {"==", "ABD", false}, {"<>", "ABD", true},
      {"<", "ABB", true},     {"<=", "ABC", true},  {">", "ABD", true},   {">=", "ABB", false},
  };
  for (const auto& tc : cases) {
    Agent a;
    const std::string def = std::string("O ' N 0 N N Y N O\nS * A 'ABC' 1 * 1 5 ") + tc.op +
                            "\nE v * '' 1 1 1 0 0 0 0 ''\n#startscript *\n#endscript\n";
    ASSERT_EQ(a.Load(def), 0) << tc.op;
    bool match = false;
    ASSERT_EQ(TransRecognizeSection(a.c, *a.c.FindSection("A"), std::string(tc.line) + "\n", 1, match), 0);
    EXPECT_EQ(match, tc.match) << tc.op << " " << tc.line;
  }
}

TEST(TransEngine, SectionWithItemsNeedsScript) {
  Agent a;
  int rc = 0;
  a.Run("O ' N 0 N N Y N O\nS * A 'x' 1 * 1 5\nE v A '' 1 1 1 0 0 0 0 ''\n#startscript *\n#endscript\n", "x\n", &rc);
  EXPECT_EQ(rc, 157);
}

// A section that runs on to the end of the input (no page ends its script) still writes.
TEST(TransEngine, LastSectionRunsAtTheEnd) {
  Agent a;
  EXPECT_EQ(a.Run("O ' N 0 N N N N O\nE v * '' 1 1 * 0 0 0 0 ''\n#startscript *\n<@v.>\n#endscript\n", "a\n\f\n"),
            "<a>\n");
}

TEST(TransEngine, DelimitedRecords) {
  Agent a;
  const std::string def = "O ' N 1 N N Y N C;\nE a\nE b\nE c\n#startscript *\n@a.|@b.|@c.\n#endscript\n";
  EXPECT_EQ(a.Run(def, "1;'x;''y';3\n;;z\n"), "1|x;'y|3\n||z\n");
}

// A section whose parent has its own name is its own child: with M the line that enters
// it is tested again, but not without end.
TEST(TransEngine, SwitchingEndsOnARepeatedName) {
  transtest::Agent a;
  const std::string def =
      "O ' N 0 N N Y M O\nS * a 'x' 1 * 1 5\nS a a 'x' 1 * 1 5\nE v a '' 1 1 * 1 1 0 0 ''\n"
      "#startscript *\n#endscript\n#startscript a\n<@v[1].>\n#endscript\n";
  int rc = 0;
  a.Run(def, "x\n", &rc);
  EXPECT_EQ(rc, 3);
}

}  // namespace
