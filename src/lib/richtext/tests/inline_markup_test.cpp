// The print agent's in-line text commands as the writer writes them (driven directly and
// through the XHTML road) and as the reader reads them back.
#include <gtest/gtest.h>

#include "lib/platform/tests/comma_locale.h"
#include "lib/richtext/inline_in.h"
#include "lib/richtext/inline_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"
#include "lib/richtext/xhtml_inline.h"

namespace {

// Four characters: a backslash, "n", a full stop and a real line feed. The command and the line
// feed belong together as one paragraph or line end.
const qvString kDefaultEnd(u"\\n.\n");
// The indentation written for a paragraph at level 0: first the definition that continuation lines
// resolve, with its own \li0. in quotes, then \li0. for the first line itself.
const char kDef0[] = "\\defineresolveuser:ymqt_indent_continue,\"\\li0.\".\\li0.";

// Paragraph and line ends get the same string here, so these cases cannot tell one from the other;
// OneSharedMapAndItsStrings uses distinct strings for that. The %s in the spacing string is where
// the line height in inches goes.
qvTextInlineSettings Settings(int paragraphFormatting, int strike = 0, int scopes = 0) {
  qvTextInlineSettings s;
  s.paragraphFormatting = paragraphFormatting;
  s.paragraph = kDefaultEnd;
  s.line = kDefaultEnd;
  s.spacing = qvString(u"[ls %s]");
  s.strike = strike;
  s.scopes = scopes;
  return s;
}

// Runs the whole road in one call, XHTML reader into in-line writer, and gives the commands as
// UTF-8 so that they compare with plain literals.
std::string Road(const char* xhtml, const qvTextInlineSettings& s) {
  return TextUtf8(qvTextXHTMLToInline(TextFromBytes(xhtml), s).text);
}

TEST(InlineOut, TheXhtmlRoad) {
  struct Case {
    const char* what;
    const char* xhtml;
    qvTextInlineSettings settings;
    std::string commands;
  };
  // Spacing values are points divided by 72: 14pt gives 0.19444 and 18pt gives 0.25, while 0.17361
  // is 12.5/72 and appears in cases that set no line height. Indentation is written as a level,
  // not a distance: \li0. goes back to the edge and each \li. after it steps in once. With a 0.5
  // in margin and a -0.25 in first line the edges are 0.25 and 0.5, so the first line is level 1
  // and the continuation level 2.
  const Case cases[] = {
      {"left then centred with one line height: the first paragraph's spacing and indentation, "
       "no alignment before it, the centre command before the second",
       "<html><p style=\"text-align:left;line-height:14pt\">one</p><p style=\"text-align:center;line-height:14pt\">"
       "two</p></html>",
       Settings(1), std::string("[ls 0.19444]") + kDef0 + "one\\group!ymqt_center." + kDef0 + "two"},
      {"two centred paragraphs: the indentation stands between, so no \\up0.",
       "<html><p style=\"text-align:center\">a</p><p style=\"text-align:center\">b</p></html>", Settings(1),
       std::string("[ls 0.17361]") + kDef0 + "a\\group!ymqt_center." + kDef0 + "b"},
      {"without paragraph formatting: no spacing, no strike-out, the paragraph string",
       "<html><p style=\"line-height:14pt\">a <span style=\"text-decoration:line-through\">s</span></p><p>b</p></html>",
       Settings(0, 1), "a s\\n.\nb"},
      {"strike-out with paragraph formatting and strike on",
       "<html><p>a <span style=\"text-decoration:line-through\">s</span></p></html>", Settings(1, 1),
       std::string(kDef0) + "a \\strike.[ls 0.17361]s\\strike0."},
      {"margins 0.5 in and a hanging first line of 0.25 in: continuation at level 2, first line at 1",
       "<html><p style=\"margin-left:0.5in;text-indent:-0.25in\">x</p></html>", Settings(1),
       "[ls 0.17361]\\defineresolveuser:ymqt_indent_continue,\"\\li0.\\li.\\li.\".\\li0.\\li.x"},
      {"a positive first-line indent with paragraph formatting: its level is the first line's",
       "<html><p style=\"text-indent:0.5in\">x</p></html>", Settings(1),
       "[ls 0.17361]\\defineresolveuser:ymqt_indent_continue,\"\\li0.\".\\li0.\\li.x"},
      {"a face change inside bold: bold again after the face command",
       "<html><b>a <span style=\"font-family:Courier\">code</span></b></html>", Settings(0, 0, 1),
       "\\b.a \\push.\\fn\"Courier\".\\b.code\\pop.\\b0."},
      {"without push and pop, a span's face and size end with it: the field's font again, bold again",
       "<html><b>a <span style=\"font-family:Helvetica;font-size:14pt\">big</span> b</b> c</html>", Settings(0),
       "\\b.a \\fn\"Helvetica\".\\fs140.\\b.big\\plain.\\b. b\\b0. c"},
      {"without push and pop, nested spans: the outer span's face after the inner one's size",
       "<html><u><span style=\"font-family:Times\">t<span style=\"font-size:8pt\">s</span>u</span> v</u></html>",
       Settings(0), "\\ul.\\fn\"Times\".t\\fs80.s\\plain.\\fn\"Times\".\\ul.u\\plain.\\ul. v\\ul0."},
      {"without push and pop, a span of bold only writes no font back",
       "<html>a <span style=\"font-weight:bold\">b</span> c</html>", Settings(0), "a \\b.b\\b0. c"},
      {"a face name that would end the argument: quotes doubled",
       "<html><p style=\"font-family:'a&quot;.\\field X.'\">t</p></html>", Settings(0),
       "\\fn\"a\"\".\\field X.\".t"},
      {"sizes in tenths of a point, underlines single, double and none; word underline writes nothing",
       "<html><p style=\"font-size:12.5pt\"><u>u</u><span style=\"text-decoration:underline double\">d</span>"
       "<span style=\"text-decoration:underline word\">w</span></p></html>",
       Settings(0), "\\fs125.\\ul.u\\ul0.\\uldb.d\\ul0.w\\ul0."},
      {"a backslash and a line break; a TAB is white space in XHTML", "<html><p>a&#9;b\\c<br/>d</p></html>",
       Settings(0), "a b\\\\c\\n.\nd"},
      {"a second paragraph after a line height of its own: spacing again, none after it when the "
       "next has none", "<html><p style=\"line-height:14pt\">a</p><p style=\"line-height:18pt\">b</p><p>c</p></html>",
       Settings(1), std::string("[ls 0.19444]") + kDef0 + "a\\group!ymqt_left.[ls 0.25]" + kDef0 + "b\\group!ymqt_left." + kDef0 + "c"},
  };
  // Whole command strings are compared, so a change in the order of commands fails just as a
  // missing one does.
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(Road(cases[i].xhtml, cases[i].settings), cases[i].commands) << "case " << i << ": " << cases[i].what;
}

TEST(InlineOut, LevelsComeFromTheMarginList) {
  struct Case {
    int32_t marginL;  // thousandths of a point
    const char* commands;
  };
  // 72000 is 72 points, one inch, the second entry of the list below, hence two \li. commands;
  // 36000 is the first entry, hence one. 54000 lies between the two entries and matches neither,
  // so it stays at level 0 instead of taking a neighbour's level.
  const Case cases[] = {{72000, "\\li0.\\li.\\li.x"}, {54000, "\\li0.x"}, {36000, "\\li0.\\li.x"}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextQvOut out(0, 0, kDefaultEnd, kDefaultEnd, qvString(u""), 0, 0);
    qvTextMarginList list;
    // Both margins go in before the attribute arrives, since the level depends on a margin's place
    // among the entries: 36000 is level 1 and 72000 level 2.
    list.Insert(36000, qvString(u"0.5"));
    list.Insert(72000, qvString(u"1"));
    out.MarginList(list);
    qvTextAttr a;
    a.MarginL(qvUnitSpan(qvUnitSpan::UnitInch, cases[i].marginL));
    out.Attr(a);
    out.Text(u"x");
    EXPECT_EQ(TextUtf8(out.Translation()), cases[i].commands) << "case " << i;
  }
}

TEST(InlineOut, OneSharedMapAndItsStrings) {
  qvTextQvOut first(0, 0, qvString(u"<P1>"), qvString(u"<L1>"), qvString(u""), 0, 0);
  // This writer is never written to; building it is the point. The paragraph and line strings sit
  // in a map that the writers share, so the later constructor's strings also replace those of the
  // first writer, which then writes <L2> and <P2>. Building it before the first one would change
  // the result.
  qvTextQvOut second(0, 0, qvString(u"<P2>"), qvString(u"<L2>"), qvString(u""), 0, 0);
  first.Text(u"a\nb");
  first.Para();
  EXPECT_EQ(TextUtf8(first.Translation()), "a<L2>b<P2>");
  // The in-line map of the older agents: a single LF ends a paragraph, whatever was passed.
  qvTextQvOut old(1, 0, qvString(u"<P3>"), qvString(u"<L3>"), qvString(u"[ls %s]"), 1, 0);
  // Neither <L3> nor <P3> comes out: a line feed inside the text becomes the \n. command with its
  // line feed, and the paragraph a bare line feed.
  old.Text(u"a\nb");
  old.Para();
  EXPECT_EQ(TextUtf8(old.Translation()), "a\\n.\nb\n");
}

TEST(InlineOut, TabBackslashAndLineFeedInTheText) {
  qvTextQvOut out(0, 0, kDefaultEnd, qvString(u"<LF>"), qvString(u""), 0, 0);
  // Only the tab, the backslash and the line feed are rewritten. Braces and a lone full stop pass
  // through, because a command starts with a backslash; the accented letter comes out as its two
  // UTF-8 bytes.
  out.Text(u"a\tb\\c\nd{.}\u00e9");
  EXPECT_EQ(TextUtf8(out.Translation()), "a\\t.b\\\\c<LF>d{.}\xC3\xA9");
}

TEST(InlineOut, FaceNamesLoseControlCharacters) {
  qvTextQvOut out;
  qvTextAttr a;
  // The line feed and the 0x01 are dropped and the quote is doubled, so the name cannot end its
  // quoted argument early. The escaped quote also ends the \x01 escape; directly before the C, a
  // hex digit, the escape would take that letter in.
  a.Typeface(u"A\nB\x01\"C");
  out.Attr(a);
  EXPECT_EQ(TextUtf8(out.Translation()), "\\fn\"AB\"\"C\".");
}

TEST(InlineOut, SpacingUsesAFullStopWhateverTheLocale) {
  std::string commands;
  {
    // The conversion has to run while this object lives, hence the block; the comparison comes
    // after its end. A number formatted by the locale would read 0,17361 here.
    const qvtest::CommaLocale comma;
    ASSERT_TRUE(comma.ready()) << "localedef could not compile de_DE";
    commands = Road("<html><p style=\"text-align:left\">x</p></html>", Settings(1));
  }
  EXPECT_EQ(commands, std::string("[ls 0.17361]") + kDef0 + "x");
}

// Gives the reader's calls as a log, one call per line. The string is a local declared before the
// reader, so it outlives it, and the sink is set before Translate() runs.
std::string ReadBack(const char16_t* commands) {
  const qvString text(commands);
  qvTextQvIn reader(text);
  qvTextCallSink sink;
  reader.Setup(&sink);
  reader.Translate();
  return sink.Calls();
}

TEST(InlineIn, ReadsWhatTheAgentReads) {
  struct Case {
    const char16_t* commands;
    const char* calls;
  };
  // In the log ul=2 is a single underline, 18 a double one and 1 none, and sizes come back from
  // tenths, 125 as 12.5. The log escapes what it prints: a doubled backslash there is one in the
  // text, so "\\" reads as one backslash, while a backslash before a blank or at the very end
  // stays text. A line feed or CR LF right after \n. belongs to the command and adds no text.
  // \group!ymqt_center. ends the paragraph before it sets the alignment, so Para comes before
  // Attr.
  const Case cases[] = {
      {u"\\b.x\\b0.y\\i.z\\i0.", "Attr weight=700\nText \"x\"\nAttr weight=400\nText \"y\"\nAttr italic=1\nText \"z\"\n"
                                 "Attr italic=0\n"},
      {u"\\fn\"a\"\".b\".x", "Attr face=a\".b\nText \"x\"\n"},
      {u"\\fs125.\\ul.u\\uldb.d\\ul0.", "Attr size=12.5\nAttr ul=2\nText \"u\"\nAttr ul=18\nText \"d\"\nAttr ul=1\n"},
      {u"a\\n.\nb\\n.\r\nc", "Text \"a\"\nPara\nText \"b\"\nPara\nText \"c\"\n"},
      {u"a\\group!ymqt_center.b", "Text \"a\"\nPara\nAttr qh=2\nText \"b\"\n"},
      // Commands it does not know go with their argument; the text after them stays.
      {u"\\defineresolveuser:ymqt_indent_continue,\"\\li0.\\li.\".\\li0.\\li.x",
       "Attr li=0\nIndent\nText \"x\"\n"},
      // A blank ends an argument and stays text, as at the agent.
      {u"\\push.a\\pop.b\\freset.c\\field X.d", "Text \"a\"\nText \"b\"\nText \"c\"\nText \" X.d\"\n"},
      {u"a\\\\b\\ c\\", "Text \"a\\\\b\\\\ c\\\\\"\n"},
      {u"\\t.\\up0.x\\ui.", "Text \"\\t\"\nText \"x\"\nOutdent\n"},
      {u"\\strike.s", "Text \"s\"\n"},
      {u"\\fs120 Text", "Attr size=12\nText \" Text\"\n"},
  };
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ(ReadBack(cases[i].commands), cases[i].calls) << "case " << i;
}

}  // namespace
