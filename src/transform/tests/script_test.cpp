// The script interpreter, its substitutions and the output writer.
#include "runtime/log.h"
#include "transform/script.h"
#include "transform/tests/transform_fixture.h"

namespace {

using transtest::Agent;

// A definition whose default section takes every line's first 20 bytes into v, and the
// default section's script.
std::string ScriptDef(const std::string& script, const std::string& o = "O ' N 0 N N Y N O\n") {
  // w searches for NOPE, which the inputs here do not contain, so it stands for an item without
  // values. The script's last line must end with a line end, since #endscript follows it directly.
  return o + "E v * '' 1 1 * 1 20 0 0 ''\nE w * 'NOPE' 1 1 * 0 0 0 0 ''\n#startscript *\n" + script + "#endscript\n";
}

struct ScriptCase {
  const char* name;
  std::string script;
  std::string input;
  std::string output;
};

TEST(TransScript, Substitutions) {
  // A dot ends a name, so "@v,x" asks for an item called "v,x" and gives nothing. Width 6 sets "
  // ab" left with -, right with + and centred with !, while a plain width of 3 cuts it to "  a"
  // untrimmed. Decimals depend on the place: a bare expression gives six, [2] gives two, #let
  // gives two unless its last subscript part says otherwise, so 7 / 2 with 0 decimals becomes 4.
  const ScriptCase cases[] = {
      {"predefined at and lb", "@at.@lb.\n", "x\n", "@#\n"},
      {"comma belongs to the name", "@v,x @v.,x\n", "a\n", " a,x\n"},
      {"a lone prefix stays", "a @ b\n", "x\n", "a @ b\n"},
      {"subscript", "@v[2]|@v[1]|@v[3].\n", "a\nb\n", "b|a|\n"},
      {"width and justification", "[@v[1,-6]][@v[1,+6]][@v[1,!6]][@v[1,3]]\n", "  ab\n", "[ab    ][    ab][  ab  ][  a]\n"},
      {"trim flag", "[@v[1,--]][@v[1,+-]]\n", " ab \n", "[ab ][ ab]\n"},
      {"mask", "@v[1,,,,'*']\n", "a b\n", "* *\n"},
      {"expression with precision", "@([2]10 / 4)\n", "x\n", "2.50\n"},
      {"inner reference first", "@(@v. * 2)\n", "21\n", "42.000000\n"},
      {"replace", "@Replace('a-b-c', '-', '+').\n", "x\n", "a+b+c\n"},
      {"replace unquoted text", "@Replace(@v.,'b','').\n", "abcb\n", "ac\n"},
      {"strip", "@Strip(EUR -1,234.50)\n", "x\n", "-1234.50\n"},
      {"let and reference", "#let t = @v. + 1\n@t.\n", "41\n", "42.00\n"},
      {"let decimals", "#let t[0,,,,,0] = 7 / 2\n@t.\n", "x\n", "4\n"},
  };
  for (const ScriptCase& sc : cases) {
    // A new agent for each case, because the sink's text and the context would carry over into the
    // next one.
    Agent a;
    EXPECT_EQ(a.Run(ScriptDef(sc.script), sc.input), sc.output) << sc.name;
  }
}

TEST(TransScript, Loops) {
  // A pass over a blank value writes nothing, not even the brackets around it. An item without
  // values gets one pass that is silent as well, and the script goes on after #endfor. "#for @n"
  // takes a number instead of an item: n is 2, so x is written twice.
  const ScriptCase cases[] = {
      {"one value per pass", "#for v\n<@v.>\n#endfor\n", "a\nb\nc\n", "<a>\n<b>\n<c>\n"},
      {"blank pass suppressed", "#for v\n<@v.>\n#endfor\n", "a\n   \nc\n", "<a>\n<c>\n"},
      {"no values: one silent pass", "#for w\n<@w.>\n#endfor\nend\n", "x\n", "end\n"},
      {"outside the loop the first value", "#for v\n#endfor\n<@v.>\n", "a\nb\n", "<a>\n"},
      {"count from a value", "#let n[0,,,,,0] = 2\n#for @n\nx\n#endfor\n", "q\n", "x\nx\n"},
  };
  for (const ScriptCase& sc : cases) {
    Agent a;
    EXPECT_EQ(a.Run(ScriptDef(sc.script), sc.input), sc.output) << sc.name;
  }
  Agent all;
  // With forAll the pass over the blank line is written too, its three blanks kept between the
  // brackets.
  all.c.forAll = true;
  EXPECT_EQ(all.Run(ScriptDef("#for v\n<@v.>\n#endfor\n"), "a\n   \nc\n"), "<a>\n<   >\n<c>\n");
}

TEST(TransScript, CommaCurrencyDot) {
  Agent a;
  a.c.special.currencyDot = ',';
  // The comma works both ways: 1,5 is read as one and a half, and the product is written as
  // 3,000000.
  EXPECT_EQ(a.Run(ScriptDef("@(1,5 * 2)\n"), "x\n"), "3,000000\n");
}

TEST(TransScript, Errors) {
  // v is 5 in all these cases, from the single input line. The count 9999999999 is a valid number
  // but lies above 4294967295, so it gets the same 201 as a count that is text.
  struct {
    const char* name;
    std::string script;
    int result;
  } cases[] = {
      {"endfor without for", "#endfor\n", 160},
      {"for inside for", "#for v\n#for v\n#endfor\n", 180},
      {"for over no item", "#for nothing\n#endfor\n", 161},
      {"loop count not a number", "#let n = 'x'\n#for @n\n#endfor\n", 201},
      {"loop count beyond 32 bits", "#let n[0,,,,,0] = 9999999999\n#for @n\n#endfor\n", 201},
      {"let without =", "#let t 5\n", 233},
      {"subscript above 1000", "@v[1001]\n", 177},
      {"width above 256", "@v[1,300]\n", 178},
      {"closing bracket missing", "@v[1\n", 159},
      {"wrong character", "@v[1;2]\n", 196},
      {"separator needs Y", "@v[1,,,'|']\n", 165},
      {"unbalanced expression", "@(1 + (2)\n", 262},
      {"division by zero", "@(1 / 0)\n", 247},
      {"unknown word", "@(foo)\n", 242},
      {"strip without (", "@Strip x\n", 254},
      {"replace with empty old", "@Replace('a','','b')\n", 257},
      {"GetProfile key unquoted", "@GetProfile(key)\n", 237},
      {"GetProfile file outside", "@GetProfile('k','s','/etc/passwd')\n", 241},
      {"open name too long", "#open " + std::string(60, 'n') + "\n", 266},
  };
  for (const auto& tc : cases) {
    Agent a;
    int rc = 0;
    // Passing rc hands the code over instead of having Run expect 3. Run still expects the load to
    // return 0, so these errors must show when the script runs, not when the definition is read.
    a.Run(ScriptDef(tc.script), "5\n", &rc);
    EXPECT_EQ(rc, tc.result) << tc.name;
  }
}

// A value that would end its field in the output and start a record of its own (the
// field character; a form feed, which the input reader makes a page break of, too) refuses
// the run, saying which reference; replaced, it goes through.
TEST(TransScript, AValueThatWouldEndItsFieldIsRefused) {
  // The field character is the backquote. Only a value that brings it in is refused: with the
  // backquote replaced the same line passes, and so does one written in the script itself.
  struct {
    const char* name;
    std::string script;
    std::string input;
    int result;
    std::string output;
  } cases[] = {
      {"field character", "@v.\n", "price 5`^shell x\n", 275 - kTransLogged, ""},
      {"replaced", "@Replace(@v.,'`','').\n", "price 5`^shell x\n", 3, "price 5^shell x\n"},
      {"in the definition's own text", "a`b @v.\n", "c\n", 3, "a`b c\n"},
  };
  for (const auto& tc : cases) {
    Agent a;
    int rc = 0;
    // The output is compared for the refused run as well: nothing of its line may have reached the
    // sink.
    EXPECT_EQ(a.Run(ScriptDef(tc.script), tc.input, &rc), tc.output) << tc.name;
    EXPECT_EQ(rc, tc.result) << tc.name;
  }
}

TEST(TransScript, ReferenceInTwoSections) {
  Agent a;
  const std::string def =
      "O ' N 0 N N Y Y O\nS * A 'A' 1 * 1 5\nS * B 'B' 1 * 1 5\nE d A '' 1 1 * 1 1 0 0 ''\nE d B '' 1 1 * 1 1 0 0 ''\n"
      "#startscript *\n[@d.]\n#endscript\n#startscript A\n#endscript\n#startscript B\n#endscript\n";
  // The default section's script runs at the end of the page, when both sections hold d.
  ASSERT_EQ(a.Load(def), 0);
  // Built by hand for the default section, so the lookup is tried without running a script.
  TransScriptRun run{a.c, "*", a.c.FindSection("*"), {}};
  TransReference ref;
  ref.name = "d";
  a.SetInput("");
  // d is an item of both A and B, and the reference names neither. The lookup must give null
  // instead of picking one of them.
  EXPECT_EQ(TransLookupValue(run, ref), nullptr);
}

TEST(TransScript, OpenAndClose) {
  // "#open a" runs the section OPENa and "#close a" runs CLOSEa, each writing a sign and its
  // letter, so the output shows the order of the calls. OPENr opens itself and r has no closing
  // section.
  const std::string scripts =
      "#startscript OPENa\n+a\n#endscript\n#startscript CLOSEa\n-a\n#endscript\n"
      "#startscript OPENb\n+b\n#endscript\n#startscript CLOSEb\n-b\n#endscript\n"
      "#startscript OPENr\n+r\n#open r\n#endscript\n";
  // Open names form a stack. Closing a while b lies above it closes b first, giving -b and then
  // -a, and the end of the run closes what is left in the same order. Opening a again runs OPENa a
  // second time but adds no second entry, so one -a follows.
  const ScriptCase cases[] = {
      {"open twice pushes once", "#open a\n#open a\n#close a\n", "x\n", "+a\n+a\n-a\n"},
      {"closing the lower closes both, upper first", "#open a\n#open b\n#close a\n", "x\n", "+a\n+b\n-b\n-a\n"},
      {"all close at the end", "#open a\n#open b\n", "x\n", "+a\n+b\n-b\n-a\n"},
      {"an open cannot recurse", "#open r\n", "x\n", "+r\n"},
      {"a name not open does nothing", "#close b\n", "x\n", ""},
  };
  for (const ScriptCase& sc : cases) {
    Agent a;
    EXPECT_EQ(a.Run("O ' N 0 N N Y N O\nE v * '' 1 1 * 1 20 0 0 ''\n#startscript *\n" + sc.script + "#endscript\n" + scripts,
                    sc.input),
              sc.output)
        << sc.name;
  }
}

TEST(TransWriter, HeldPageCommands) {
  // A page command is held back until text follows it, then written before that text. With no text
  // before it or none after it, it is dropped, so the output has no empty page at either end.
  // "^page 1" is held like a plain "^page", but "^page 2" is written at once.
  const ScriptCase cases[] = {
      {"first page command dropped", "^page\nA\n", "x\n", "A\n"},
      {"two commands then text", "A\n^page\n^eject\nB\n", "x\n", "A\n^page\n^eject\nB\n"},
      {"trailing eject never written", "A\n^EJECT\n", "x\n", "A\n"},
      {"a page other than 1 at once", "A\n^page 2\n", "x\n", "A\n^page 2\n"},
      {"page 1 held", "A\n^page 1\n", "x\n", "A\n"},
  };
  for (const ScriptCase& sc : cases) {
    Agent a;
    EXPECT_EQ(a.Run(ScriptDef(sc.script), sc.input), sc.output) << sc.name;
  }
}

TEST(TransWriter, SegmentCap) {
  // Two references to a 600,000-byte value make one segment past 1 MiB: the run ends
  // instead of building it.
  Agent a;
  // Raised so that the input line of 600,001 bytes is not refused as too long before the script
  // sees it.
  a.c.recordSize = 999999;
  int rc = 0;
  // The item is 999990 wide to take in the whole line, where ScriptDef would keep 20 bytes. Two
  // references make 1,200,000 bytes, above the 1,048,576 of 1 MiB.
  a.Run("O ' N 0 N N Y N O\nE v * '' 1 1 * 1 999990 0 0 ''\n#startscript *\n@v.@v.\n#endscript\n",
        std::string(600000, 'x') + "\n", &rc);
  EXPECT_EQ(rc, 125);
}

}  // namespace
