// The reader engine through a small reader of the in-line command map (its rules as
// given: text after a group's first unhandled command skipped), and the writer engine.
#include <gtest/gtest.h>

#include "lib/richtext/markup_in.h"
#include "lib/richtext/markup_out.h"
#include "lib/richtext/rtf_out.h"
#include "lib/richtext/testing/call_sink.h"
#include "lib/richtext/tests/text_fixture.h"

namespace {

// Bold, paragraph marks and the font name; every other command unhandled.
class TinyReader : public qvTextMarkupEngineIn {
 public:
  TinyReader(const qvString& text, const qvMarkupAttr* map) : qvTextMarkupEngineIn(text, map) {}
  // A nonzero return marks the command as handled. Zero leaves it to the engine, whose treatment
  // of unknown commands the \zz cases below pin down.
  int OnCommand(MarkupTag tag, const qvString& argument) override {
    // Any argument at all turns bold off, so "b0" gives 400 and a bare "b" gives 700.
    if (tag == qvMarkup::BoldOn) return TextAttr().Weight(argument.IsEmpty() ? 700 : 400), 1;
    if (tag == qvMarkup::Par) return FlushAttr(), Para(), 1;
    if (tag == qvMarkup::Font) return TextAttr().Typeface(argument), 1;
    return 0;
  }
};

class QuietSink : public qvTextCallSink {
 public:
  // Zero keeps an opening paragraph call out of the record, so the expected lists below start with
  // the first Attr or Text.
  int IssueFirstPara() const override { return 0; }
};

const qvMarkupAttr* Qv5() { return qvMarkupQv4Attr::GetDefault(0, u"\\n.\n", u"\\n.\n", u"", 0); }

// The sink has to be set before Translate runs. It belongs to the caller and outlives the reader,
// so a test can still look at its calls afterwards.
std::string Read(const qvString& text, qvTextCallSink& sink, const qvMarkupAttr* map) {
  TinyReader reader(text, map);
  reader.Setup(&sink);
  reader.Translate();
  return sink.Calls();
}

TEST(MarkupEngineIn, CommandsTextAndEscapes) {
  struct Case {
    const char16_t* text;
    const char* calls;
  };
  // Each expected string holds one line per sink call, with backslashes and line feeds shown
  // escaped. A handled command ends the skipping that \zz starts, and a second unhandled one does
  // not drop its text. A carriage return and line feed pair arrives as a single line feed at the
  // head of the next run.
  const Case cases[] = {
      {u"a\\\\b\\~c", "Text \"a\"\nText \"\\\\\"\nText \"b\"\nText \" \"\nText \"c\"\n"},
      {u"x\r\ny", "Text \"x\"\nText \"\\ny\"\n"},
      {u"\\zz.lost \\b.kept", "Attr weight=700\nText \"kept\"\n"},
      {u"\\zz.lost \\zz.kept", "Text \"kept\"\n"},
      {u"\\fn\"Times New Roman\".x", "Attr face=Times New Roman\nText \"x\"\n"},
      {u"\\b", ""},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    QuietSink sink;
    EXPECT_EQ(Read(cases[i].text, sink, Qv5()), cases[i].calls) << "case " << i;
  }
}

TEST(MarkupEngineIn, GroupsRestoreTheAttributeInForce) {
  QuietSink sink;
  Read(u"{{\\b bold} plain}", sink, qvMarkupRtfAttr::Shared());
  // Stops the test here if calls are missing, since the lines below index up to 3.
  ASSERT_GE(sink.calls.size(), 4u);
  EXPECT_EQ(sink.calls[0], "Attr weight=700");
  EXPECT_EQ(sink.calls[1], "Text \"bold\"");
  // Closing the inner group issues the outer weight again before the next text. Only the weight is
  // searched for, so the call may carry other properties too.
  EXPECT_NE(sink.calls[2].find(" weight=400"), std::string::npos) << sink.calls[2];
  EXPECT_EQ(sink.calls[3], "Text \" plain\"");
}

TEST(MarkupEngineIn, NumbersAndBlocks) {
  const qvString none;
  TinyReader r(none, qvMarkupRtfAttr::Shared());
  // The last argument is the number of source units in a point: -360 / 20 = -18, and 21 / 2 =
  // 10.5.
  EXPECT_EQ(r.LoadNumber(u"-360", qvUnitSpan::UnitPoint, 20), Pt(-18));
  EXPECT_EQ(r.LoadNumber(u"21", qvUnitSpan::UnitPoint, 2), Pt(10.5));
  qvUnitSpan out(qvUnitSpan::UnitPoint, 7);
  EXPECT_FALSE(r.LoadNumber(u"99999999999", qvUnitSpan::UnitPoint, 20, out)) << "does not fit 32 bits";
  EXPECT_FALSE(r.LoadNumber(u"2147483647", qvUnitSpan::UnitPoint, 1, out)) << "fits, but not as thousandths";
  // Both failed loads leave the output span as it was.
  EXPECT_EQ(out.Value(), 7);
  // Scanning starts just past the opening brace at 0, steps over the nested pair at 2 and 4, and
  // returns the index of the matching brace, 6. Without a match the result is the text length, 4
  // below.
  EXPECT_EQ(r.SkipBlock(1, u"{a{b}c}d"), 6u);
  EXPECT_EQ(r.SkipBlock(1, u"{a{b"), 4u);
}

TEST(MarkupEngineIn, NestingBeyondTheCapIsRefused) {
  const std::u16string deep(qvTextMarkupEngineIn::kMaxDepth + 1, u'{');
  QuietSink sink;
  EXPECT_EQ(TextRaised([&] { Read(qvString(deep.c_str()), sink, qvMarkupRtfAttr::Shared()); }), 18440);
  // The cap itself is still allowed, and groups left open at the end of the text raise nothing.
  const std::u16string fits(qvTextMarkupEngineIn::kMaxDepth, u'{');
  EXPECT_EQ(TextRaised([&] { Read(qvString((fits + u"x").c_str()), sink, qvMarkupRtfAttr::Shared()); }), 0);
}

class Writer : public qvTextMarkupEngineOut {
 public:
  explicit Writer(const qvMarkupAttr* map) : qvTextMarkupEngineOut(map) {}
};

TEST(MarkupEngineOut, SizesIndentsAndRepeats) {
  // Translation supplies the closing brace for the group still open.
  EXPECT_EQ(TextUtf8(Writer(qvMarkupRtfAttr::Shared()).Translation()), "{}") << "a map with groups opens one at once";
  Writer rtf(qvMarkupRtfAttr::Shared());
  qvTextAttr a;
  a.Size(Pt(10.5));
  // The value counts thousandths of a point whatever the unit: -18000 is -18 pt, which at 20 to
  // the point is written as \fi-360.
  a.Special(qvUnitSpan(qvUnitSpan::UnitInch, -18000));
  rtf.Attr(a);
  // Giving the same attribute again writes nothing, so the expected text has one set of commands.
  rtf.Attr(a);
  rtf.Text(u"a\tb{c}");
  EXPECT_EQ(TextUtf8(rtf.Translation()), "{\\fi-360 \\li360 \\fs21 a\\tab b\\{c\\}}");
  Writer qv(qvMarkupQv4Attr::GetDefault(0, u"\\n.\n", u"\\n.\n", u"", 0));
  EXPECT_EQ(TextUtf8(qv.Translation()), "") << "a map without groups, nothing given";
  qv.Attr(a);
  // This map writes sizes in tenths of a point, so 10.5 becomes 105, where the RTF map's half
  // points gave 21. It also shows that writing can go on after Translation has been called.
  EXPECT_NE(TextUtf8(qv.Translation()).find("\\fs105."), std::string::npos) << TextUtf8(qv.Translation());
}

}  // namespace
