// The definition loader: every record's errors by number, the predefined entries, the C
// pairs and the Y translation.
#include "runtime/log.h"
#include "transform/tests/transform_fixture.h"

namespace {

using transtest::Agent;

// Each test hands a small definition text to Load on a fresh Agent and compares the number it
// returns, 0 meaning accepted. Def puts the record under test between a good O record and a good E
// record with a script block, so that a refusal can come from that record alone. Where the load
// succeeds, the later tests read the result from the agent's context: sections, items, character
// pairs and translation names.
constexpr char kO[] = "O ' N 0 N N N N O\n";
// The numbers are the occurrence, the first and last line, then two column offsets and two line
// offsets; the error cases below break them one at a time. The name x is taken by this record,
// which is what the case "E second of a name" runs into with a capital X.
constexpr char kE[] = "E x * '' 1 1 1 0 0 0 0 ''\n";
// An empty block for the default section is enough; without one the load ends with 148.
constexpr char kScript[] = "#startscript *\n#endscript\n";

struct LoadCase {
  const char* name;
  std::string definition;
  int result;
};

// The O record has to come first, since another record ahead of it gives 118; only comments and
// blank lines may precede it.
std::string Def(const std::string& records) { return std::string(kO) + records + kE + kScript; }

TEST(TransDefinition, ErrorsByNumber) {
  // A few cases break two rules and so fix the order of the checks. The parent of 55 letters is
  // also undefined, yet gives 194 and not 182; the section of 55 letters gives 140 and not 126. A
  // text section takes four numbers, lines and columns, but an expression takes only two, so four
  // give 121. In "S text beyond columns" the three letters of xyz cannot fit in columns 1 to 2.
  const LoadCase cases[] = {
      {"valid", Def(""), 0},
      {"comments and blank lines", std::string(" a comment\n\n\t\n") + Def(""), 0},
      {"no script block", std::string(kO) + kE, 148},
      {"no O record", std::string("C ab\n") + kScript, 156},
      {"no E record", std::string(kO) + kScript, 124},
      {"unknown letter", Def("Q x\n"), 116},
      {"record before O", std::string("S * a 'x' 1 1 1 1\n") + kO + kE + kScript, 118},
      {"second O", Def("O ' N 0 N N N N O\n"), 115},
      {"O layout", "O N\n" + std::string(kE) + kScript, 123},
      {"page break kind", "O ' X 0 N N N N O\n" + std::string(kE) + kScript, 111},
      {"carriage control", "O ' N 0 X N N N O\n" + std::string(kE) + kScript, 113},
      {"line separators", "O ' N 0 N X N N O\n" + std::string(kE) + kScript, 138},
      {"section per page", "O ' N 0 N N X N O\n" + std::string(kE) + kScript, 114},
      {"section switching", "O ' N 0 N N N X O\n" + std::string(kE) + kScript, 162},
      {"input kind", "O ' N 0 N N N N X\n" + std::string(kE) + kScript, 136},
      {"kind C page length", "O ' N 0 N N N N C;\n" + std::string(kE) + kScript, 137},
      {"page length too big", "O ' N 4294967286 N N N N O\n" + std::string(kE) + kScript, 181},
      {"combination", "O ' Y 5 N N N N O\n" + std::string(kE) + kScript, 135},
      {"page records need P", "O ' I 0 N N N N O\n" + std::string(kE) + kScript, 214},
      {"S reserved name", Def("S * TaiL 'x' 1 1 1 1\n"), 128},
      {"S missing parent", Def("S b a 'x' 1 1 1 1\n"), 182},
      {"S parent too long", Def("S " + std::string(55, 'p') + " a 'x' 1 1 1 1\n"), 194},
      {"S name too long", Def("S * " + std::string(55, 'n') + " 'x' 1 1 1 1\n"), 195},
      {"S text quote", Def("S * a 'x 1 1 1 1\n"), 119},
      {"S line word", Def("S * a 'x' a 1 1 1\n"), 112},
      {"S too few numbers", Def("S * a 'x' 1 1 1\n"), 121},
      {"S regex with columns", Def("S * a '/x/' 1 1 1 1\n"), 121},
      {"S regex compiles not", Def("S * a '/(/' 1 1\n"), 227},
      {"S regex repeats without bound", Def("S * a '/^x" + std::string(40, '+') + "$/' 1 1\n"), 227},
      {"S regex nested intervals", Def("S * a '/(a{999}){999}/' 1 1\n"), 227},
      {"S regex adjacent repetitions", Def("S * a '/^x+?/' 1 1\n"), 227},
      {"S regex usual intervals", Def("S * a '/^[0-9]{1,10} [A-Z]+(-[0-9]{2})?$/' 1 1\n"), 0},
      {"S lines inverted", Def("S * a 'x' 5 2 1 1\n"), 143},
      {"S first column", Def("S * a 'x' 1 1 0 1\n"), 185},
      {"S last column", Def("S * a 'x' 1 1 1 5000\n"), 186},
      {"S columns inverted", Def("S * a 'x' 1 1 5 2\n"), 144},
      {"S text beyond columns", Def("S * a 'xyz' 1 1 1 2\n"), 224},
      {"S operator", Def("S * a 'x' 1 1 1 1 =~\n"), 223},
      {"S valid with operators", Def("S * a 'x' 1 * 1 1 >=\nS a b '/^T/' +2 *\n"), 0},
      {"E name missing", Def("E '' * '' 1 1 1 0 0 0 0 ''\n"), 122},
      {"E reserved name", Def("E strip * '' 1 1 1 0 0 0 0 ''\n"), 198},
      {"E section too long", Def("E y " + std::string(55, 's') + " '' 1 1 1 0 0 0 0 ''\n"), 140},
      {"E anchor", Def("E y * 'a 1 1 1 0 0 0 0 ''\n"), 120},
      {"E too few numbers", Def("E y * '' 1 1 1 0 0 0\n"), 110},
      {"E occurrence", Def("E y * '' 257 1 1 0 0 0 0 ''\n"), 189},
      {"E lines inverted", Def("E y * '' 1 5 2 0 0 0 0 ''\n"), 176},
      {"E first column offset", Def("E y * '' 1 1 1 5000 5000 0 0 ''\n"), 187},
      {"E column offsets inverted", Def("E y * '' 1 1 1 5 2 0 0 ''\n"), 141},
      {"E line offsets inverted", Def("E y * '' 1 1 1 0 0 2 1 ''\n"), 142},
      {"E end text", Def("E y * '' 1 1 1 0 0 0 0 'a\n"), 127},
      {"E unknown section", Def("E y nowhere '' 1 1 1 0 0 0 0 ''\n"), 126},
      {"E second of a name", Def("E X * '' 1 1 1 0 0 0 0 ''\n"), 155},
      {"F text", Def("F 'a 1 1 0\n"), 221},
      {"F numbers", Def("F 'a' 1 1\n"), 222},
      {"F first column", Def("F 'a' 0 1 0\n"), 225},
      {"F last column", Def("F 'a' 1 5000 0\n"), 226},
      {"F columns inverted", Def("F 'a' 5 1 0\n"), 228},
      {"F offset", Def("F 'a' 1 1 22\n"), 231},
      {"P offset", Def("P 'a' 1 1 -22\n"), 216},
      {"C more than 100 pairs", Def([] {
         std::string s;
         // The same pair 101 times: repeats count towards the limit and raise no error of their
         // own.
         for (int i = 0; i < 101; ++i) s += "C ab\n";
         return s;
       }()),
       130},
      {"Y second", Def("Y latin1 ISO-8859-1\nY latin1 UTF-8\n"), 267},
      {"Y unknown side", Def("Y latin1 Unknown\nY cp850 UTF-8\n"), 0},
  };
  for (const LoadCase& lc : cases) {
    Agent a;
    // EXPECT and not ASSERT, so that one wrong number does not hide the cases after it; the name
    // tells them apart.
    EXPECT_EQ(a.Load(lc.definition), lc.result) << lc.name;
  }
}

// The last field of the O record is the input kind. The page length is 1 here because kind C
// refuses 0 with 137. Kind C refuses S, F and P records, each with its own number, and kind F
// needs no E record, where a report without one gives 124.
TEST(TransDefinition, KindsOtherThanReport) {
  const LoadCase cases[] = {
      {"C with S", "O ' N 1 N N N N C;\nS * a 'x' 1 1 1 1\nE a\n" + std::string(kScript), 139},
      {"C with F", "O ' N 1 N N N N C;\nF 'a' 1 1 0\nE a\n" + std::string(kScript), 220},
      {"C with P", "O ' N 1 N N N N C;\nP 'a' 1 1 0\nE a\n" + std::string(kScript), 205},
      {"F with E", "O ' N 1 N N N N F\nE a\n" + std::string(kScript), 154},
      {"F without E", "O ' N 1 N N N N F\n" + std::string(kScript), 0},
  };
  for (const LoadCase& lc : cases) {
    Agent a;
    EXPECT_EQ(a.Load(lc.definition), lc.result) << lc.name;
  }
  // A delimited file's n-th E record is the n-th field: after the n-th delimiter.
  Agent a;
  // The delimiter is the character after the kind letter. An E record of this kind needs only its
  // name; what follows the name is not an error.
  ASSERT_EQ(a.Load("O ' N 1 N N N N C;\nE first\nE second ignored rest\n" + std::string(kScript)), 0);
  EXPECT_EQ(a.c.options.sectionSwitching, 1);
  const TransItem* second = TransFindItem(*a.c.FindSection("*"), "second");
  ASSERT_NE(second, nullptr);
  // Field n is looked up as the text after delimiter n - 1 and up to the next one, so the second
  // has occurrence 1. The first has no delimiter ahead of it, hence its empty anchor.
  EXPECT_EQ(second->anchor, ";");
  EXPECT_EQ(second->occurrence, 1);
  EXPECT_EQ(second->endText, ";");
  EXPECT_EQ(TransFindItem(*a.c.FindSection("*"), "first")->anchor, "");
}

TEST(TransDefinition, PredefinedItemsAndRelativeLines) {
  Agent a;
  // Both names are set before the load, which makes the $file and $ffile entries from them.
  a.c.inputName = "/data/report.txt";
  a.c.inputBaseName = "report";
  ASSERT_EQ(a.Load(Def("S * a 'x' +2 * 3 4\n")), 0);
  // The definition declares no section of this name; the loader adds it with its entries.
  const TransSection* global = a.c.FindSection("global");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(TransFindItem(*global, "at")->values, std::vector<std::string>{"@"});
  EXPECT_EQ(TransFindItem(*global, "lb")->values, std::vector<std::string>{"#"});
  EXPECT_EQ(TransFindItem(*global, "$file")->values, std::vector<std::string>{"report"});
  EXPECT_EQ(TransFindItem(*global, "$ffile")->values, std::vector<std::string>{"/data/report.txt"});
  const TransSection* s = a.c.FindSection("a");
  // A line number written with a plus is kept as a flag and the bare number, so +2 is told from 2
  // by firstRelative alone. The asterisk becomes kTransLineEnd.
  EXPECT_TRUE(s->lines.firstRelative);
  EXPECT_EQ(s->lines.first, 2u);
  EXPECT_EQ(s->lines.last, kTransLineEnd);
}

TEST(TransDefinition, CharacterPairs) {
  // The C++ literals double each backslash, so the third record really holds two, which stand for
  // one. Unquoted, the two characters after the letter are the pair, and no blank is needed before
  // them. Of the escapes here, \t is refused.
  struct {
    const char* record;
    int result;
    std::string find;
    std::string replacement;
  } cases[] = {
      {"Cab\n", 0, "a", "b"},
      {"C '\\u0041' 'x'\n", 0, "A", "x"},
      {"C '\\\\' '/'\n", 0, "\\", "/"},
      {"C '\\t' 'x'\n", 271 - kTransLogged, "", ""},
  };
  for (const auto& tc : cases) {
    Agent a;
    // The refused escape comes back as its number less kTransLogged, unlike the plain numbers of
    // ErrorsByNumber, so the expected value carries the same offset.
    ASSERT_EQ(a.Load(kO + std::string(tc.record) + kE + kScript), tc.result) << tc.record;
    if (tc.result != 0) continue;
    ASSERT_EQ(a.c.pairs.size(), 1u);
    EXPECT_EQ(a.c.pairs[0].find, tc.find);
    EXPECT_EQ(a.c.pairs[0].replacement, tc.replacement);
  }
  // An empty search text is no error, but the record leaves no pair behind.
  Agent dropped;
  ASSERT_EQ(dropped.Load(Def("C '' 'x'\n")), 0);
  EXPECT_TRUE(dropped.c.pairs.empty());
}

TEST(TransDefinition, TranslationNames) {
  Agent none;
  ASSERT_EQ(none.Load(Def("Y latin1 Unknown\n")), 0);
  // Unknown on one side is accepted and leaves -1, which stands for no translation.
  EXPECT_EQ(none.c.translateFrom, -1);
  Agent wrong;
  // The spelling matters: UTF8 without the hyphen is refused, while UTF-8 below is accepted.
  EXPECT_EQ(wrong.Load(Def("Y latin1 UTF8\n")), 268 - kTransLogged);
  Agent both;
  ASSERT_EQ(both.Load(Def("Y latin1 UTF-8\n")), 0);
  EXPECT_GE(both.c.translateFrom, 0);
  EXPECT_GE(both.c.translateTo, 0);
}

}  // namespace
