// The line engine over Liberation Sans at 12 points, with the expected breaks and pen
// positions computed from the font file's advances (fontTools).
#include <gtest/gtest.h>

#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/tests/line_fixture.h"
#include "lib/textlayout/traverse.h"

namespace {

using W = SansFont;

// The x at which the line's item i begins, from its start x and the widths before it.
int32_t XOf(const qvTextDispLine& line, uint32_t i) {
  qvUnitSpan x = line.StartX();
  const qvTextAttr* a = line.LineAttr();
  for (uint32_t k = 0; k < i; ++k) {
    const qvTextDispItem& it = line.Items()[k];
    if (it.ItemKind() == qvTextDispItem::DispAttr) a = it.Attr();
    x += it.Width(a);
  }
  return x.ValueAsUnit(qvUnitSpan::UnitInch);
}

// The index of the first item showing ch.
uint32_t ItemOf(const qvTextDispLine& line, char16_t ch) {
  for (uint32_t i = 0; i < line.Items().Count(); ++i) {
    if (line.Items()[i].ItemKind() == qvTextDispItem::DispChar && line.Items()[i].Char() == ch) return i;
  }
  return 0;
}

uint32_t Count(const qvTextDispLine& line, qvTextDispItem::Kind kind) {
  uint32_t n = 0;
  for (uint32_t i = 0; i < line.Items().Count(); ++i) n += line.Items()[i].ItemKind() == kind;
  return n;
}

TEST(LineBuild, WordsBreakAtTheLastSpace) {
  struct Case {
    std::u16string text;
    int32_t width;
    int justifySpaces;
    std::vector<std::string> lines;
    unsigned secondStart;  // stream index the second line starts at
    int32_t firstContent;
  } cases[] = {
      {u"abc def", W::Width(u"abc d") + 1, 0, {"abc ", "def"}, 4, W::Width(u"abc")},
      {u"abc def", W::Width(u"abc d") + 1, 1, {"abc ", "def"}, 4, W::Width(u"abc ")},
      {u"abc def", W::Width(u"abc def"), 0, {"abc def"}, 0, W::Width(u"abc def")},
      // A word wider than the line is cut where it passes the limit; the next word
      // begins a line of its own.
      {u"mmmmmm ab", W::Width(u"mmm") + 1, 0, {"mmm", "mmm ", "ab"}, 3, W::Width(u"mmm")},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SansFont sans;
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, cases[i].text, sans.attr);
    Formatted f = Format(s, In72(cases[i].width), cases[i].justifySpaces);
    EXPECT_EQ(f.Texts(), cases[i].lines) << i;
    if (f.lines.size() > 1) {
      const qvTextDispState* start = f.lines[1]->StartState().Top();
      EXPECT_EQ(start->position.Index(), CharIndex(s, cases[i].secondStart)) << i;
      EXPECT_EQ(start->paraStart, 0) << i;
    }
    EXPECT_EQ(f.lines[0]->ContentWidth().ValueAsUnit(qvUnitSpan::UnitInch), cases[i].firstContent) << i;
    EXPECT_EQ(f.lines[0]->StartState().Top()->paraStart, 1) << i;
  }
}

TEST(LineBuild, AnAttributeAfterASpaceMovesWithItsWord) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  qvTextAttr bold;
  bold.Weight(700);
  qvTextRange(&s, CharIndex(s, 4), CharIndex(s, 7)).Attribute(bold, 0);
  Formatted f = Format(s, In72(W::Width(u"abc d") + 1));
  ASSERT_EQ(f.Texts(), (std::vector<std::string>{"abc ", "def"}));
  for (uint32_t i = 0; i < f.lines[0]->Items().Count(); ++i) {
    const qvTextAttr* a = f.lines[0]->Items()[i].Attr();
    EXPECT_FALSE(a && a->Weight() == 700) << i;
  }
  // The line starts at the attribute change before the word.
  qvTextPosn start(f.lines[1]->StartState().Top()->position);
  EXPECT_EQ(start.Next(1), ItemAttr);
  EXPECT_LT(start.Index(), CharIndex(s, 4));
  EXPECT_EQ(f.lines[1]->LineAttr()->Weight(), 700);
}

TEST(LineBuild, TabsDecimalAndCancelledCentre) {
  SansFont sans;
  qvTextTabList tabs;
  tabs.NoUniform(1);
  tabs.Set(qvTextTab(In(1), qvTextTab::Decimal));
  qvTextAttr decimal(sans.attr);
  decimal.Tabs(tabs);
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"\t12.50", decimal);
  Formatted f = Format(s, In(3));
  ASSERT_EQ(f.Texts(), (std::vector<std::string>{"\\t|12.50"}));
  const qvTextDispLine& line = *f.lines[0];
  EXPECT_EQ(XOf(line, ItemOf(line, u'.')), 72000);  // the text before the point ends at the stop
  EXPECT_EQ(XOf(line, ItemOf(line, u'1')), 72000 - W::Width(u"12"));
  EXPECT_EQ(line.ContentWidth().ValueAsUnit(qvUnitSpan::UnitInch), 72000 + W::Width(u".50"));

  // A centre stop at 0.5 in: the text, wider than twice the room left of the stop, is
  // laid out from the tab's x instead.
  qvTextTabList centre;
  centre.NoUniform(1);
  centre.Set(qvTextTab(In(0.5), qvTextTab::Center));
  qvTextAttr centred(sans.attr);
  centred.Tabs(centre);
  auto cp = sans.NewStream();
  qvTextStream& c = *cp;
  Fill(c, u"\tmmmmmmmmmm", centred);
  Formatted g = Format(c, In(3));
  ASSERT_EQ(g.Texts(), (std::vector<std::string>{"\\tmmmmmmmmmm"}));
  EXPECT_EQ(XOf(*g.lines[0], ItemOf(*g.lines[0], u'm')), 0);
  EXPECT_EQ(g.lines[0]->ContentWidth().ValueAsUnit(qvUnitSpan::UnitInch), W::Width(u"mmmmmmmmmm"));
  // A narrow centred text stays centred on the stop.
  auto np = sans.NewStream();
  qvTextStream& n = *np;
  Fill(n, u"\tab", centred);
  Formatted h = Format(n, In(3));
  EXPECT_EQ(XOf(*h.lines[0], ItemOf(*h.lines[0], u'a')), 36000 - W::Width(u"ab") / 2);
}

// A negative special indents the lines after the first (hanging), a positive one the first.
TEST(LineBuild, SpecialIndents) {
  for (double special : {-0.5, 0.5}) {
    SansFont sans;
    qvTextAttr para(sans.attr);
    para.MarginL(In(0.25));
    para.Special(In(special));
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, u"aaa bbb ccc ddd eee fff ggg hhh", para);
    Formatted f = Format(s, In(0.75) + In72(W::Width(u"aaa bbb")));
    ASSERT_GE(f.lines.size(), 3u) << special;
    const int32_t first = f.lines[0]->StartX().ValueAsUnit(qvUnitSpan::UnitInch);
    EXPECT_EQ(first, special > 0 ? 54000 : 18000) << special;
    for (size_t i = 1; i < f.lines.size(); ++i) {
      EXPECT_EQ(f.lines[i]->StartX().ValueAsUnit(qvUnitSpan::UnitInch), special > 0 ? 18000 : 54000) << special << i;
    }
  }
}

TEST(LineBuild, Justification) {
  struct Case {
    qvTextAttr::JustHCode code;
    int32_t maxWidth;  // 0: none
    std::vector<int> spread;  // per line: 1 spread to the right limit
    int justification;        // of the first line
  } cases[] = {
      {qvTextAttr::JustHJustify, 1, {1, 0}, 4},
      {qvTextAttr::JustHJustifyAll, 1, {1, 1}, 4},
      {qvTextAttr::JustHJustify, 0, {0}, 1},
      {qvTextAttr::JustHJustifyAll, 0, {0}, 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SansFont sans;
    qvTextAttr para(sans.attr);
    para.JustifyH(cases[i].code);
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, u"aa bb cc dd ee ff gg hh", para);
    const int32_t limit = W::Width(u"aa bb cc dd ee") + 100;
    Formatted f = Format(s, In72(cases[i].maxWidth ? limit : 0));
    ASSERT_EQ(f.lines.size(), cases[i].spread.size()) << i;
    EXPECT_EQ(f.lines[0]->Justification(), cases[i].justification) << i;
    for (size_t l = 0; l < f.lines.size(); ++l) {
      const qvTextDispLine& line = *f.lines[l];
      const uint32_t fillers = Count(line, qvTextDispItem::DispFiller);
      if (cases[i].spread[l]) {
        EXPECT_EQ(line.EndX().ValueAsUnit(qvUnitSpan::UnitInch), limit) << i << ' ' << l;
        const uint32_t inner = Count(line, qvTextDispItem::DispSpace) - (line.Items()[line.Items().Count() - 1].ItemKind() == qvTextDispItem::DispSpace);
        EXPECT_EQ(fillers, inner) << i << ' ' << l;
        const int32_t extra = limit - line.ContentWidth().ValueAsUnit(qvUnitSpan::UnitInch);
        for (uint32_t k = 0; k < line.Items().Count(); ++k) {
          if (line.Items()[k].ItemKind() != qvTextDispItem::DispFiller) continue;
          EXPECT_EQ(line.Items()[k].Width(nullptr).ValueAsUnit(qvUnitSpan::UnitInch), extra / static_cast<int32_t>(inner));
        }
      } else {
        EXPECT_EQ(fillers, 0u) << i << ' ' << l;
        EXPECT_EQ(line.EndX(), line.ContentWidth()) << i << ' ' << l;
      }
    }
  }
}

TEST(LineBuild, CentreAndRightWithAndWithoutMaxWidth) {
  struct Case {
    qvTextAttr::JustHCode code;
    int limited;
  } cases[] = {{qvTextAttr::JustHCenter, 1}, {qvTextAttr::JustHCenter, 0}, {qvTextAttr::JustHRight, 1},
               {qvTextAttr::JustHRight, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    SansFont sans;
    qvTextAttr para(sans.attr);
    para.JustifyH(cases[i].code);
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, u"abc", para);
    Formatted f = Format(s, cases[i].limited ? In(2) : In72(0));
    const int32_t w = W::Width(u"abc");
    const int32_t room = cases[i].limited ? 144000 - w : -w;
    const int32_t expected = cases[i].code == qvTextAttr::JustHCenter ? (cases[i].limited ? room / 2 : -(w / 2)) : room;
    EXPECT_EQ(f.lines[0]->X().ValueAsUnit(qvUnitSpan::UnitInch), expected) << i;
  }
}

// On the display's first line a spacing larger than the font size is ignored.
TEST(LineBuild, AttributeSpacingOnTheFirstLine) {
  SansFont sans;
  qvTextAttr spaced(sans.attr);
  spaced.Spacing(Pt(20));
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", spaced);
  Formatted f = Format(s, In72(W::Width(u"abc d") + 1));
  ASSERT_EQ(f.lines.size(), 2u);
  EXPECT_EQ(f.lines[0]->Metrics().spacing.Value(), 0);
  EXPECT_EQ(f.lines[0]->Height(), f.lines[0]->Metrics().fontSpacing);
  EXPECT_EQ(f.lines[1]->Metrics().spacing, Pt(20));
  EXPECT_EQ(f.lines[1]->Height(), Pt(20));
  EXPECT_EQ(f.lines[1]->Top(), f.lines[0]->Height());
}

// Reserved space of 2 in with 1 in left: 1 in ends the line, the next line takes the rest.
TEST(LineBuild, ReservedSpaceCarriesToTheNextLine) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc", sans.attr);
  qvTextField field;
  field.ReserveSpace(In(2));
  qvTextPosn(&s, CharIndex(s, 3), qvTextPosnBase::PosnAdvance).Insert(&field);
  Formatted f = Format(s, In72(W::Width(u"abc") + 72000));
  ASSERT_EQ(f.Texts(), (std::vector<std::string>{"abc|", "|"}));
  EXPECT_EQ(f.lines[0]->Items()[ItemOf(*f.lines[0], u'c') + 2].Width(nullptr), In(1));
  EXPECT_EQ(f.lines[1]->ContentWidth(), In(1));
  // A line with no room at all drops the rest instead of making empty lines.
  auto tp = sans.NewStream();
  qvTextStream& t = *tp;
  Fill(t, u"abc", sans.attr);
  qvTextPosn(&t, CharIndex(t, 3), qvTextPosnBase::PosnAdvance).Insert(&field);
  qvTextAttr margins(sans.attr);
  margins.MarginL(In(1)), margins.MarginR(In(1));
  qvTextRange(&t, 0, 0xFFFFFFFF).Attribute(margins, 0);
  Formatted g = Format(t, In(2));  // the walk ends (the fixture fails a walk that does not)
  EXPECT_EQ(g.Texts(), (std::vector<std::string>{"a", "b", "c", ""}));  // the empty line drops the rest
}

// Text takes no reserved space from the displayed stream: every line starts with none
// (so that equal positions give equal start states, and a long text does not run the
// span out of range).
TEST(LineBuild, TheDisplayedStreamKeepsNoReservedSpace) {
  SansFont sans;
  qvTextGrow s(qvTextStream(), &sans.mapper, &sans.pool);
  Fill(s, u"abc def$ghi jkl$mno pqr$stu vwx", sans.attr);
  s.Width(In(3));
  qvTextDisplay* d = s.CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  ASSERT_EQ(d->LineCount(), 4u);
  for (unsigned i = 0; i < 4; ++i) EXPECT_EQ(d->Line(i)->StartState().Top()->reserved.Value(), 0) << i;
}

// A line feed after an over-wide character: with WierdWrap it begins the next line,
// which it ends at once.
TEST(LineBuild, WierdWrapCarriesTheLineFeed) {
  for (int wierd : {0, 1}) {
    SansFont sans;
    qvTextAttr a(sans.attr);
    a.WierdWrap(wierd);
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, u"W\nil", a);
    Formatted f = Format(s, In72(W::Width(u"il") + 100));
    EXPECT_EQ(f.Texts(), wierd ? (std::vector<std::string>{"W", "\\n", "il"}) : (std::vector<std::string>{"W\\n", "il"}))
        << wierd;
  }
}

TEST(LineBuild, TypedCharacterAbsorbedInPlace) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  Formatted f = Format(s, In(3));
  qvTextDispLine& line = *f.lines[0];
  const unsigned end = CharIndex(s, 7);
  qvTextPosn(&s, end, qvTextPosnBase::PosnAdvance).Insert(qvString(u"g"));
  qvTextDispChange change;
  change.Insert(&s, end, 1);
  qvTextDispHint hint;
  hint.change = &change;
  hint.position = qvTextPosnBase(&s, end, qvTextPosnBase::PosnAdvance);
  ASSERT_EQ(line.FindCaret(hint.position, 0, nullptr, &hint), 1);
  qvRect rect;
  int flag = -1;
  ASSERT_EQ(line.AbsorbChange(hint, rect, flag), 0);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(rect.Left().ValueAsUnit(qvUnitSpan::UnitInch), W::Width(u"abc def"));
  EXPECT_EQ(rect.Right().ValueAsUnit(qvUnitSpan::UnitInch), W::Width(u"abc defg"));
  EXPECT_EQ(rect.Top(), line.Top());
  EXPECT_EQ(rect.Bottom(), line.Bottom());
  Formatted fresh = Format(s, In(3));
  EXPECT_EQ(f.Texts(), fresh.Texts());
  EXPECT_EQ(line.ContentWidth(), fresh.lines[0]->ContentWidth());
  qvRect diff;
  EXPECT_EQ(fresh.lines[0]->CompareWith(line, diff, flag), 0);
}

TEST(LineBuild, ChangesThatCannotBeAbsorbed) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc defgh", sans.attr);
  Formatted f = Format(s, In72(W::Width(u"abc def")));
  ASSERT_EQ(f.Texts(), (std::vector<std::string>{"abc ", "defgh"}));
  struct Case {
    unsigned at;
    std::u16string typed;
    int expected;
  } cases[] = {
      {5, u" ", 2},  // a space inside the line's first word: restart from the previous line
      {9, u"i", 1},  // the word no longer fits: re-break from this line
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    auto tp = sans.NewStream();
    qvTextStream& t = *tp;
    Fill(t, u"abc defgh", sans.attr);
    Formatted g = Format(t, In72(W::Width(u"abc defgh") - W::Width(u"abc ")));
    const unsigned at = CharIndex(t, cases[i].at);
    qvTextPosn(&t, at, qvTextPosnBase::PosnAdvance).Insert(qvString(cases[i].typed.c_str()));
    qvTextDispChange change;
    change.Insert(&t, at, 1);
    qvTextDispHint hint;
    hint.change = &change;
    hint.position = qvTextPosnBase(&t, at, qvTextPosnBase::PosnAdvance);
    qvTextDispLine& line = *g.lines.back();
    ASSERT_EQ(line.FindCaret(hint.position, 0, nullptr, &hint), 1) << i;
    qvRect rect;
    int flag = 0;
    EXPECT_EQ(line.AbsorbChange(hint, rect, flag), cases[i].expected) << i;
  }
}

TEST(LineBuild, CompareWithFindsTheFirstDifference) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  Formatted old = Format(s, In(3));
  qvTextPosn at(&s, CharIndex(s, 5), qvTextPosnBase::PosnAdvance);
  at.DeleteAhead(1, 0);
  at.Insert(qvString(u"x"));
  Formatted now = Format(s, In(3));
  qvRect rect;
  int flag = -1;
  ASSERT_EQ(now.lines[0]->CompareWith(*old.lines[0], rect, flag), 1);
  EXPECT_EQ(rect.Left().ValueAsUnit(qvUnitSpan::UnitInch), W::Width(u"abc d"));
  EXPECT_EQ(rect.Right().ValueAsUnit(qvUnitSpan::UnitInch), std::max(W::Width(u"abc def"), W::Width(u"abc dxf")));
  EXPECT_EQ(flag, W::Width(u"def") > W::Width(u"dxf") ? 1 : 0);
  Formatted same = Format(s, In(3));
  EXPECT_EQ(same.lines[0]->CompareWith(*now.lines[0], rect, flag), 0);
  Formatted narrower = Format(s, In(2));
  EXPECT_EQ(narrower.lines[0]->CompareWith(*now.lines[0], rect, flag), 2);  // another max width
}

}  // namespace
