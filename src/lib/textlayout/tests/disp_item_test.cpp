// Display items: kinds made from characters, widths and metrics by kind, position
// tracking and the ownership of what items point at.
#include <gtest/gtest.h>

#include "lib/graphics/font.h"
#include "lib/richtext/attr.h"
#include "lib/richtext/text_stream.h"
#include "lib/textlayout/disp_item.h"
#include "lib/textlayout/disp_posn.h"
#include "lib/textlayout/line_metrics.h"
#include "lib/textlayout/tests/layout_fixture.h"
#include "lib/textlayout/text_connect.h"

namespace {

using K = qvTextDispItem;

// A scaleable face of 100 points: ascent 80, descent 20, a space 25 points wide.
qvGfxTypeface HundredPointFace() {
  qvGfxTypeface t;
  t.Name(qvString(u"Sans")), t.Pitch(qvGfxTypeface::PitchVariable), t.Scaleable(1);
  t.Height(Pt(100)), t.Ascent(Pt(80)), t.Descent(Pt(20)), t.Width(Pt(50));
  t.CharWidth(u' ', Pt(25));
  t.CharWidth(u'a', Pt(50));
  return t;
}

TEST(DispItem, CharactersMapToKindsAndBreakClasses) {
  struct Case {
    unsigned short ch;
    K::Kind kind;
    int breakClass;
  } cases[] = {
      {9, K::DispTab, K::BreakTab},        {10, K::DispLineFeed, K::BreakLineFeed},
      {32, K::DispSpace, K::BreakSpace},   {'a', K::DispChar, K::BreakVisible},
      {0xE9, K::DispChar, K::BreakVisible}, {13, K::DispChar, K::BreakVisible},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    K item(cases[i].ch);
    EXPECT_EQ(item.ItemKind(), cases[i].kind) << i;
    EXPECT_EQ(item.BreakClass(), cases[i].breakClass) << i;
  }
  EXPECT_EQ(K().ItemKind(), K::DispParaEnd);
  EXPECT_EQ(K().BreakClass(), K::BreakParaEnd);
  EXPECT_EQ(K::Indent(2).BreakClass(), K::BreakIndent);
  EXPECT_EQ(K(In(1), 1).BreakClass(), K::BreakInvisible);
  qvTextAttr attr;
  EXPECT_EQ(K(&attr).BreakClass(), K::BreakInvisible);
  EXPECT_EQ(K(qvTextPosn()).BreakClass(), K::BreakInvisible);
  FixedEmbed object(Pt(10), Pt(10));
  EXPECT_EQ(K(&object, nullptr).BreakClass(), K::BreakVisible);
}

// Without a font every shown character is 0.1 in; invisible runs show the invisible
// character or a blank; a shown code of 0 is zero wide.
TEST(DispItem, WidthsWithoutFontAndInvisibleRuns) {
  qvTextAttr plain, invisible, invisChar, invisZero;
  invisible.Invisible(1);
  invisChar.Invisible(1), invisChar.InvisChar('*');
  invisZero.Invisible(1), invisZero.InvisChar(0);
  struct Case {
    const qvTextAttr* attr;
    unsigned short ch;
    unsigned short shown;
    int32_t width;  // 1/72,000 in
  } cases[] = {
      {nullptr, 'a', 'a', 7200}, {&plain, 'W', 'W', 7200}, {&invisible, 'a', 32, 7200},
      {&invisChar, 'a', '*', 7200}, {&invisChar, 32, '*', 7200}, {&invisZero, 'a', 0, 0},
      {nullptr, 0, 0, 0},
      // The optional hyphen shows nothing (no line breaks at it); the non-breaking one is a hyphen.
      {&plain, 0xAD, 0, 0}, {&plain, 0x2011, '-', 7200},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(DisplayChar(cases[i].ch, cases[i].attr), cases[i].shown) << i;
    EXPECT_EQ(CharWidth(cases[i].ch, cases[i].attr).ValueAsUnit(qvUnitSpan::UnitInch), cases[i].width) << i;
  }
  // An attribute that says invisible but does not enable it shows the character.
  qvTextAttr notEnabled;
  notEnabled.Invisible(1), notEnabled.InvisibleEnable(0);
  EXPECT_EQ(DisplayChar('a', &notEnabled), 'a');
}

// A space, a line feed and a paragraph end advance by a space; a tab, an attribute, a
// position and an indent by nothing; a filler by its width, an object by its own width.
TEST(DispItem, WidthsByKind) {
  qvGfxTypeface face = HundredPointFace();
  qvGfxFont font(qvGfxDevInfo(), &face, Pt(12));
  qvTextAttr attr;
  attr.Font(&font);
  const int32_t space = 3000;  // 25 points at 100 points, scaled to 12
  ASSERT_EQ(attr.Font()->CharWidth(32).ValueAsUnit(qvUnitSpan::UnitMillipoint), space);
  FixedEmbed object(Pt(30), Pt(20));
  qvTextAttr other;
  struct Case {
    K item;
    int32_t millipoints;
  } cases[] = {
      {K(32), space}, {K(10), space}, {K(), space}, {K(9), 0}, {K(&other), 0},
      {K(qvTextPosn()), 0}, {K::Indent(1), 0}, {K(In(0.5), 0), 36000}, {K(&object, nullptr), 30000},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].item.Width(&attr).ValueAsUnit(qvUnitSpan::UnitMillipoint), cases[i].millipoints) << i;
  }
}

TEST(DispItem, MetricsFromTheFont) {
  qvGfxTypeface face = HundredPointFace();
  qvGfxFont font(qvGfxDevInfo(), &face, Pt(12));
  qvTextAttr attr;
  attr.Font(&font);
  qvTextLineMetrics m;
  for (unsigned short ch : {u'a', u' ', u'\t'}) K(ch).AddMetrics(&attr, m, 0, nullptr);
  EXPECT_EQ(m.ascent, Pt(9.6));
  EXPECT_EQ(m.descent, Pt(2.4));
  EXPECT_EQ(m.fontSpacing, font.Spacing());
  EXPECT_EQ(m.spacing.Value(), 0);
  EXPECT_EQ(m.baseline.Value(), 0);
}

TEST(DispItem, MetricsWithoutFontAreTwelvePointDefaults) {
  qvTextAttr attr;
  qvTextLineMetrics m;
  K('a').AddMetrics(&attr, m, 0, nullptr);
  EXPECT_EQ(m.ascent, Pt(12));
  EXPECT_EQ(m.descent, Pt(2.4));
  EXPECT_EQ(m.fontSpacing, Pt(14.4));
  EXPECT_EQ(m.spacing.Value(), 0);
  // A position and an indent add nothing.
  qvTextLineMetrics none;
  K(qvTextPosn()).AddMetrics(&attr, none, 0, nullptr);
  K::Indent(1).AddMetrics(&attr, none, 0, nullptr);
  EXPECT_EQ(none, qvTextLineMetrics());
}

// On the first line of a display a spacing larger than the font size is ignored.
TEST(DispItem, AttributeSpacingAndBaseline) {
  struct Case {
    double spacing, size;
    int firstLine;
    double expected;
  } cases[] = {
      {20, 12, 0, 20}, {20, 12, 1, 0}, {10, 12, 1, 10}, {12, 12, 1, 0},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextAttr attr;
    attr.Size(Pt(cases[i].size));
    attr.Spacing(Pt(cases[i].spacing));
    attr.BaseLine(Pt(8));
    qvTextLineMetrics m;
    K('x').AddMetrics(&attr, m, cases[i].firstLine, nullptr);
    EXPECT_EQ(m.spacing, Pt(cases[i].expected)) << i;
    EXPECT_EQ(m.baseline, Pt(8)) << i;
  }
}

TEST(DispItem, ObjectRaisesAscentAndSetsTheFlagWhenItEnforcesItsHeight) {
  qvTextAttr attr;
  for (int enforce : {0, 1}) {
    FixedEmbed object(Pt(10), Pt(30));
    object.enforce = enforce;
    qvTextLineMetrics m;
    K(&object, nullptr).AddMetrics(&attr, m, 0, nullptr);
    EXPECT_EQ(m.ascent, Pt(30)) << enforce;
    EXPECT_EQ(m.descent.Value(), 0) << enforce;
    EXPECT_EQ(m.ObjectFlag(), enforce);
  }
}

TEST(DispItem, TrackPosition) {
  qvTextStream stream;
  qvTextStream* s = nullptr;
  unsigned index = 4;
  EXPECT_EQ(K('a').TrackPosition(s, index), 1);
  EXPECT_EQ(index, 5u);
  EXPECT_EQ(K(In(1), 0).TrackPosition(s, index), 0);
  EXPECT_EQ(K(In(1), 1).TrackPosition(s, index), 1);
  EXPECT_EQ(index, 5u);
  qvTextPosn(&stream, qvTextPosnBase::PosnAdvance).Insert(qvString(u"abcdefghij"));
  qvTextPosn at(&stream, 7, qvTextPosnBase::PosnHold);
  EXPECT_EQ(K(at).TrackPosition(s, index), 1);
  EXPECT_EQ(s, &stream);
  EXPECT_EQ(index, 7u);
}

// Attributes are shared by count; positions by one shared object that outlives the first
// item; objects get one registered connection per item.
TEST(DispItem, OwnershipOfAttributesPositionsAndObjects) {
  qvTextAttr attr;
  {
    K a(&attr);
    K b(a);
    EXPECT_EQ(attr.RefCount(), 3u);
  }
  EXPECT_EQ(attr.RefCount(), 1u);

  auto* first = new K(qvTextPosn());
  const qvTextDispPosn* shared = first->Posn();
  K copy(*first);
  EXPECT_EQ(copy.Posn(), shared);
  EXPECT_EQ(shared->Refs(), 2u);
  delete first;
  EXPECT_EQ(shared->Refs(), 1u);
  EXPECT_EQ(copy.Posn(), shared);

  FixedEmbed object(Pt(10), Pt(10));
  qvRect extent(In(0), In(0), In(2), In(1));
  RecordingDisplay display;
  display.extent = std::make_unique<qvRect>(extent);
  qvTextGfxConnect host;
  host.Display(&display);
  qvTextDispLineConnect line(&host);
  {
    K e(&object, &line);
    K f(e);
    EXPECT_NE(e.Embed(), f.Embed());
    EXPECT_TRUE(e == f);
    ASSERT_NE(object.DispExtent(), nullptr);
    EXPECT_EQ(*object.DispExtent(), extent);
  }
  EXPECT_EQ(object.DispExtent(), nullptr);  // both connections unregistered
}

TEST(DispItem, SetFillerWidthTurnsAnyItemIntoAFiller) {
  qvTextAttr attr;
  K item(&attr);
  item.SetFillerWidth(In(0.25));
  EXPECT_EQ(item.ItemKind(), K::DispFiller);
  EXPECT_EQ(attr.RefCount(), 1u);
  EXPECT_EQ(item.Width(nullptr), In(0.25));
  EXPECT_EQ(item, K(In(0.25), 0));
  item.SetFillerWidth(In(1));
  EXPECT_EQ(item.Width(nullptr), In(1));
}

TEST(DispItem, Equality) {
  qvTextAttr bold, bold2, plain;
  bold.Weight(700), bold2.Weight(700);
  FixedEmbed object(Pt(10), Pt(10));
  struct Case {
    K a, b;
    bool equal;
  } cases[] = {
      {K('a'), K('a'), true},         {K('a'), K('b'), false},
      {K(&bold), K(&bold2), true},    {K(&bold), K(&plain), false},
      {K::Indent(1), K::Indent(1), true}, {K::Indent(1), K::Indent(2), false},
      {K(In(1), 0), K(In(1), 1), false},  {K(32), K(32), true},
      {K(9), K(32), false},           {K(&object, nullptr), K(&object, nullptr), true},
  };
  for (size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(cases[i].a == cases[i].b, cases[i].equal) << i;
}

TEST(DispItem, PickAndAdjustReachTheObject) {
  FixedEmbed object(Pt(10), Pt(10));
  K item(&object, nullptr);
  qvCoordPair p(Pt(3), Pt(4));
  EXPECT_EQ(item.Pick(p, nullptr), 1);
  EXPECT_EQ(object.picks, 1);
  EXPECT_EQ(object.lastPick, p);
  EXPECT_EQ(K('a').Pick(p, nullptr), 0);
  item.AdjustPosition(nullptr, p);
  EXPECT_EQ(object.adjusted, p);
}

}  // namespace
