// The display's caret placement and picking over Liberation Sans (x values from the font
// file's advances): the caret rectangle and the window caret placed from it, the caret
// index at a point (on, above and below the lines), picking an object, a field and plain
// text, vertical moves keeping their column, and the repaint of a changed selection.
#include <gtest/gtest.h>

#include "lib/textlayout/tests/draw_fixture.h"

namespace {

using W = SansFont;

// The caret stands before a character at the advance of the text before it, from the
// line's space above to its descent; a position on no line has no caret.
TEST(DisplayCaret, TheCaretRectangleStandsAtTheCharactersX) {
  SansFont sans;
  const std::u16string text = u"Grüße café";
  ShownText t(sans, text, In(3));
  const qvTextDispLine& line = t.Line(0);
  const qvTextLineMetrics& m = line.Metrics();
  for (unsigned n : {0u, 2u, 4u, 8u, 9u}) {
    qvRect caret;
    ASSERT_EQ(t.display->CaretPos(qvTextPosn(t.stream.get(), t.At(n), qvTextPosnBase::PosnAdvance), caret), 1) << n;
    EXPECT_EQ(V(caret.Left()), W::Width(text.substr(0, n))) << n;
    EXPECT_EQ(caret.Right(), caret.Left()) << n;
    EXPECT_EQ(caret.Top(), line.Top() + m.spaceBefore) << n;
    EXPECT_EQ(caret.Bottom(), line.Top() + m.BaselineOffset() + m.descent) << n;
  }
  qvTextStream other;
  qvRect none;
  EXPECT_EQ(t.display->CaretPos(qvTextPosn(&other, 0, qvTextPosnBase::PosnAdvance), none), 0);

  // The window caret placed from the rectangle stands at the character's pixel.
  HeadlessWindow window(200, 40);
  qvRect caret;
  ASSERT_EQ(t.display->CaretPos(qvTextPosn(t.stream.get(), t.At(8), qvTextPosnBase::PosnAdvance), caret), 1);
  window.Env().WindowFocus(1);
  window.Env().WindowCaretSize(In72(kWindowPx), caret.Height());
  window.Env().WindowCaretMove(caret.TopLeft());
  window.Env().WindowCaretShow();
  QVCARETINFO info{};
  qvGetCaretInfo(&info);
  EXPECT_EQ(info.window, window.Handle());
  EXPECT_EQ(info.x, (W::Width(text.substr(0, 8)) + kWindowPx / 2) / kWindowPx);
  EXPECT_EQ(info.height, (V(caret.Height()) + kWindowPx / 2) / kWindowPx);
  EXPECT_TRUE(info.visible);
}

// The index nearest a point: a point at half a character stays before it, one just right
// of half goes after it; a point above the first line is answered by the first line, one
// below the last by the last line (which also allows the text's end).
TEST(DisplayCaret, TheIndexAtAPoint) {
  SansFont sans;
  ShownText t(sans, u"abc def", In72(W::Width(u"abc ") + 1));
  ASSERT_EQ(t.display->LineCount(), 2u);
  const qvUnitSpan mid0 = t.Line(0).Top() + t.Line(0).Height() / 2, mid1 = t.Line(1).Top() + t.Line(1).Height() / 2;
  const qvUnitSpan above = t.Line(0).Top() - Pt(5), below = t.Line(1).Bottom() + Pt(10);
  const int32_t halfB = W::Width(u"a") + W::Width(u"b") / 2, halfE = W::Width(u"d") + W::Width(u"e") / 2;
  struct Case {
    int32_t x;
    qvUnitSpan y;
    unsigned index;
  } cases[] = {
      {halfB, mid0, t.At(1)},
      {halfB + 1, mid0, t.At(2)},
      {halfE + 1, mid1, t.At(6)},
      {halfB + 1, above, t.At(2)},
      {W::Width(u"d") + 1, below, t.At(5)},
      {W::Width(u"def") + 100, below, t.At(6) + 1},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    unsigned index = 12345;
    ASSERT_EQ(t.display->CaretPos(t.stream.get(), qvCoordPair(In72(cases[i].x), cases[i].y), index), 1) << i;
    EXPECT_EQ(index, cases[i].index) << i;
    // A position asks the same through its display.
    qvTextPosn p(t.stream.get(), 0, qvTextPosnBase::PosnAdvance);
    ASSERT_EQ(p.CaretPos(qvCoordPair(In72(cases[i].x), cases[i].y)), 1) << i;
    EXPECT_EQ(p.Index(), cases[i].index) << i;
  }
}

// A position asks its stream's display for its caret rectangle and passes the answer on:
// text added while formatting waits lies on no line yet, so it has no caret (and the
// rectangle is left as it was) until the display formats again.
TEST(DisplayCaret, APositionOnNoLineHasNoCaret) {
  SansFont sans;
  ShownText t(sans, u"abc", In(3));
  t.stream->SuppressFormat(1);
  qvTextPosn end(t.stream.get(), qvTextPosnBase::PosnAdvance);
  end.Last();
  end.Insert(qvString(u" def"));
  end.Last();
  const qvRect untouched(In72(1), In72(2), In72(3), In72(4));
  qvRect caret(untouched);
  EXPECT_EQ(end.CaretPos(caret), 0);
  EXPECT_EQ(caret, untouched);
  t.stream->SuppressFormat(0);
  ASSERT_EQ(end.CaretPos(caret), 1);
  EXPECT_EQ(V(caret.Left()), W::Width(u"abc def"));
  EXPECT_EQ(caret.Top(), t.Line(0).Top() + t.Line(0).Metrics().spaceBefore);
}

// A pick over the object hands it the point relative to its left edge and the line top;
// over a field's text the field takes it; over plain text, and above or below the lines,
// nothing does.
TEST(DisplayCaret, PickingHandsThePointToTheObjectUnderIt) {
  SansFont sans;
  ShownText t(sans, u"abcd$ef", In(3));
  FixedEmbed model(Pt(20), Pt(10));
  auto* object = static_cast<FixedEmbed*>(qvTextPosn(t.stream.get(), t.At(2), qvTextPosnBase::PosnAdvance).Insert(&model));
  const qvTextField fieldModel(qvString(u"xy"));
  qvTextField* field = qvTextPosn(t.stream.get(), t.At(6), qvTextPosnBase::PosnAdvance).Insert(&fieldModel);
  ASSERT_NE(object, nullptr);
  ASSERT_NE(field, nullptr);
  ASSERT_EQ(t.display->LineCount(), 2u);
  const qvTextDispLine& first = t.Line(0);
  const qvTextDispLine& second = t.Line(1);
  const int32_t left = W::Width(u"ab");
  EXPECT_EQ(t.display->PickEmbed(qvCoordPair(In72(left + 500), first.Top() + Pt(3)), nullptr), 1);
  EXPECT_EQ(object->picks, 1);
  EXPECT_EQ(object->lastPick, qvCoordPair(In72(500), Pt(3)));

  EXPECT_EQ(t.display->PickEmbed(qvCoordPair(In72(W::Width(u"ef") + 10), second.Top() + Pt(3)), nullptr), 1);
  EXPECT_EQ(field->Picked(), 1);

  const qvCoordPair misses[] = {
      qvCoordPair(In72(100), first.Top() + Pt(3)),
      qvCoordPair(In72(left + 500), first.Top() - Pt(2)),
      qvCoordPair(In72(left + 500), second.Bottom() + Pt(2)),
  };
  for (size_t i = 0; i < std::size(misses); ++i) {
    EXPECT_EQ(t.display->PickEmbed(misses[i], nullptr), 0) << i;
  }
  EXPECT_EQ(object->picks, 1);
  EXPECT_EQ(t.stream->Picked(), 0);
}

// Two moves down through a shorter line keep the column of the first: through the
// display's column span and through a position, which keeps it itself. No line above
// the first or below the last: 0, the index unchanged.
TEST(DisplayCaret, VerticalMovesKeepTheFirstColumn) {
  SansFont sans;
  ShownText t(sans, u"abcdefgh$ab$abcdefgh", In(3));
  ASSERT_EQ(t.display->LineCount(), 3u);
  // Down from before "g": the short line's end (before its paragraph mark), then before "g".
  const unsigned start = t.At(6), shortEnd = t.At(9) + 1, below = t.At(16);
  qvUnitSpan* x = nullptr;
  unsigned index = 0;
  ASSERT_EQ(t.display->CaretDown(qvTextPosn(t.stream.get(), start, qvTextPosnBase::PosnAdvance), x, index), 1);
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(V(*x), W::Width(u"abcdef"));
  EXPECT_EQ(index, shortEnd);
  ASSERT_EQ(t.display->CaretDown(qvTextPosn(t.stream.get(), index, qvTextPosnBase::PosnAdvance), x, index), 1);
  EXPECT_EQ(index, below);
  EXPECT_EQ(V(*x), W::Width(u"abcdef"));
  delete x;

  qvTextPosn p(t.stream.get(), start, qvTextPosnBase::PosnAdvance);
  ASSERT_EQ(p.Down(), 1);
  EXPECT_EQ(p.Index(), shortEnd);
  ASSERT_EQ(p.Down(), 1);
  EXPECT_EQ(p.Index(), below);

  unsigned unchanged = 777;
  qvUnitSpan* column = nullptr;
  EXPECT_EQ(t.display->CaretUp(qvTextPosn(t.stream.get(), t.At(2), qvTextPosnBase::PosnAdvance), column, unchanged), 0);
  EXPECT_EQ(unchanged, 777u);
  EXPECT_EQ(t.display->CaretDown(qvTextPosn(t.stream.get(), below, qvTextPosnBase::PosnAdvance), column, unchanged), 0);
  EXPECT_EQ(unchanged, 777u);
  delete column;
}

// A selection whose start stays repaints only the lines between its old and new ends,
// from the new end's caret to the old end's; when the end stays, between the starts.
TEST(DisplayCaret, UpdateSelectedRepaintsOnlyWhatChanged) {
  SansFont sans;
  RecordingHost host;
  ShownText t(sans, u"abcd$efgh$ijkl$mnop", In(3), &host);
  ASSERT_EQ(t.display->LineCount(), 4u);
  qvGfxRecordingDriver driver(100, 100, 96);
  qvGfxRecordingEnv env(&driver);
  auto line = [&](unsigned i, const qvUnitSpan& l, const qvUnitSpan& r) {
    return "env " + GfxText(qvRect(l, t.Line(i).Top(), r, t.Line(i).Bottom())) + " flag 0";
  };
  struct Case {
    unsigned oldFrom, oldTo, nowFrom, nowTo;  // characters, "$" counted
    std::vector<std::string> (*want)(decltype(line)&, ShownText&);
  } cases[] = {
      {1, 10, 1, 6,
       [](decltype(line)& l, ShownText& s) {
         return std::vector<std::string>{l(1, In72(W::Width(u"ef")), s.Line(1).RightEdge()),
                                         l(2, s.Line(2).LeftEdge(), In72(W::Width(u"ij")))};
       }},
      {1, 10, 7, 10,
       [](decltype(line)& l, ShownText& s) {
         return std::vector<std::string>{l(0, In72(W::Width(u"a")), s.Line(0).RightEdge()),
                                         l(1, s.Line(1).LeftEdge(), In72(W::Width(u"efg")))};
       }},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    host.invalidated.clear();
    const qvTextRange old(t.stream.get(), t.At(c.oldFrom), t.At(c.oldTo));
    const qvTextRange now(t.stream.get(), t.At(c.nowFrom), t.At(c.nowTo));
    t.display->UpdateSelected(env, old, now, 0);
    EXPECT_EQ(host.invalidated, c.want(line, t)) << i;
  }
}

}  // namespace
