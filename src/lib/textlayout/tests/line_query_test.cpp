// Line walkers and queries: caret ends, the index at an x, at-start, picking an embedded
// object, spreading.
#include <gtest/gtest.h>

#include "lib/textlayout/tests/line_fixture.h"
#include "lib/textlayout/traverse.h"

namespace {

using W = SansFont;

// On a wrapped line whose last item is a space the caret end is before that space; on
// the text's last line it is after the last item.
TEST(LineQuery, EndAndStartIndex) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  Formatted f = Format(s, In72(W::Width(u"abc d") + 1));
  ASSERT_EQ(f.Texts(), (std::vector<std::string>{"abc ", "def"}));
  unsigned index = 0;
  ASSERT_EQ(f.lines[0]->EndIndex(&s, index), 1);
  EXPECT_EQ(index, CharIndex(s, 3));
  ASSERT_EQ(f.lines[1]->EndIndex(&s, index), 1);
  EXPECT_EQ(index, CharIndex(s, 7));
  ASSERT_EQ(f.lines[1]->StartIndex(&s, index), 1);
  EXPECT_EQ(index, CharIndex(s, 4));
  qvTextStream other;
  EXPECT_EQ(f.lines[0]->StartIndex(&other, index), 0);
}

TEST(LineQuery, IndexAtX) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  Formatted f = Format(s, In72(W::Width(u"abc d") + 1));
  const int32_t b = W::Width(u"a"), half = W::Width(u"b") / 2;
  struct Case {
    size_t line;
    int32_t x;
    int endAllowed;
    unsigned expected;  // character ordinal
  } cases[] = {
      {0, b + half, 0, 1},      // exactly halfway through "b": before it
      {0, b + half + 1, 0, 2},  // just right of the middle: after it
      {0, 0, 0, 0},
      {0, 200000, 0, 3},        // beyond a wrapped line's end: before its last item (the space)
      {1, 200000, 1, 7},        // the last line, end allowed: after its last item
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    unsigned index = 0;
    ASSERT_EQ(f.lines[cases[i].line]->IndexAtX(&s, In72(cases[i].x), cases[i].endAllowed, index), 1) << i;
    EXPECT_EQ(index, CharIndex(s, cases[i].expected)) << i;
  }
}

TEST(LineQuery, IsAtStart) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc", sans.attr);
  Formatted f = Format(s, In(3));
  EXPECT_EQ(f.lines[0]->IsAtStart(qvTextPosnBase(&s, CharIndex(s, 0), qvTextPosnBase::PosnAdvance)), 1);
  EXPECT_EQ(f.lines[0]->IsAtStart(qvTextPosnBase(&s, CharIndex(s, 1), qvTextPosnBase::PosnAdvance)), 0);
}

TEST(LineQuery, CaretRectangleAndCacheAgree) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"abc def", sans.attr);
  Formatted f = Format(s, In(3));
  qvTextDispLine& line = *f.lines[0];
  for (int pass = 0; pass < 2; ++pass) {  // the second pass resumes from the cached item
    for (unsigned n : {1u, 4u, 7u}) {
      qvRect rect;
      qvTextDispHint hint;
      ASSERT_EQ(line.FindCaret(qvTextPosnBase(&s, CharIndex(s, n), qvTextPosnBase::PosnAdvance), 0, &rect, &hint), 1);
      EXPECT_EQ(rect.Left().ValueAsUnit(qvUnitSpan::UnitInch), W::Width(std::u16string(u"abc def").substr(0, n)))
          << pass << ' ' << n;
      EXPECT_EQ(rect.Top(), line.Top());
      EXPECT_EQ(rect.Bottom(), line.Top() + line.Metrics().BaselineOffset() + line.Metrics().descent);
    }
  }
}

// Picking over the test object gives it and the point relative to its left edge.
TEST(LineQuery, PickAtAnEmbeddedObject) {
  SansFont sans;
  auto sp = sans.NewStream();
  qvTextStream& s = *sp;
  Fill(s, u"ab", sans.attr);
  FixedEmbed model(Pt(20), Pt(10));
  qvTextEmbed* object = qvTextPosn(&s, CharIndex(s, 2), qvTextPosnBase::PosnAdvance).Insert(&model);
  ASSERT_NE(object, nullptr);
  Formatted f = Format(s, In(3));
  qvTextDispLine& line = *f.lines[0];
  const int32_t left = W::Width(u"ab");
  qvTextDispItem* item = nullptr;
  qvCoordPair relative;
  qvTextPosnBase posn;
  const qvCoordPair point(In72(left + 500), line.Top() + Pt(3));
  ASSERT_EQ(line.PickAt(&s, point, item, 0, relative, posn), 1);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->ItemKind(), qvTextDispItem::DispEmbed);
  EXPECT_EQ(item->Embed()->Object(), object);
  EXPECT_EQ(relative, qvCoordPair(In72(500), Pt(3)));
  EXPECT_EQ(item->Pick(relative, nullptr), 1);
  EXPECT_EQ(static_cast<FixedEmbed*>(object)->picks, 1);
  // Over plain text of the stream nothing is picked; above and below the line neither.
  EXPECT_EQ(line.PickAt(&s, qvCoordPair(In72(100), line.Top() + Pt(3)), item, 0, relative, posn), 0);
  EXPECT_EQ(line.PickAt(&s, qvCoordPair(In72(left + 500), line.Top() - Pt(1)), item, 0, relative, posn), 0);
  EXPECT_EQ(line.PickAt(&s, qvCoordPair(In72(left + 500), line.Bottom() + Pt(1)), item, 0, relative, posn), 0);
  // The object's offset on the line is where its item starts.
  EXPECT_EQ(item->Embed()->X().ValueAsUnit(qvUnitSpan::UnitInch), left);
}

// Three spaces before the last word: extra 9 gives three fillers of 3, extra 10 too.
TEST(LineQuery, SpreadDividesTheExtraSpace) {
  for (int32_t extra : {9, 10}) {
    SansFont sans;
    auto sp = sans.NewStream();
    qvTextStream& s = *sp;
    Fill(s, u"a b c d", sans.attr);
    Formatted f = Format(s, In(3));
    qvTextDispLine& line = *f.lines[0];
    const uint32_t before = line.Items().Count();
    qvTextTrvSpread(&line, line.LineAttr(), line.StartX(), 0, 3, In72(extra)).WalkModify();
    ASSERT_EQ(line.Items().Count(), before + 3) << extra;
    for (uint32_t i = 0; i < line.Items().Count(); ++i) {
      if (line.Items()[i].ItemKind() != qvTextDispItem::DispFiller) continue;
      EXPECT_EQ(line.Items()[i - 1].ItemKind(), qvTextDispItem::DispSpace) << extra;
      EXPECT_EQ(line.Items()[i].Width(nullptr), In72(3)) << extra;
    }
  }
}

}  // namespace
