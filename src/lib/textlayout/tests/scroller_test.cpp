// The text scroller: scroll ranges from the display's reports, repositioning only when a
// report changed, the scroll-into-view rule on both axes (the horizontal closed form
// against the stepping rule), and carets brought into view.
//
// The environment is a recording device at 100 dpi with recording scroll bars; the view
// is the scroller's own extent. Expected x positions come from the font file's advances
// (fontTools), in 1/72,000 in, which are also the horizontal scroll steps.
#include <gtest/gtest.h>

#include "lib/graphics/testing/host_standins.h"
#include "lib/textlayout/disp_str.h"
#include "lib/textlayout/display.h"
#include "lib/textlayout/tests/line_fixture.h"
#include "lib/textlayout/tests/scroll_fixture.h"

namespace {

using W = SansFont;

struct TextScrolling : ::testing::Test {
  SansFont sans;
  qvGfxRecordingDriver driver{1000, 1000, 100};
  qvGfxRecordingEnv env{&driver};
  std::vector<std::string> bars;
  qvGfxRecordingScroller horz{qvGfxScroller::Horizontal, &bars};
  qvGfxRecordingScroller vert{qvGfxScroller::Vertical, &bars};
  TestTextScroller scroller;

  void SetUp() override {
    qvGfxRecordingScroller::BarSizes(16, 16);
    env.PrimaryHorzScroller(&horz);
    env.PrimaryVertScroller(&vert);
    scroller.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
    scroller.Extent(qvRect(In(0), In(0), In(1), In(1)));
    scroller.AddEnv(&env);
    bars.clear();
  }
  qvGfxScrollingEnv& State() { return *scroller.ScrollingEnv(&env); }

  template <class T>
  std::unique_ptr<T> Shown(const std::u16string& text) {
    auto s = std::make_unique<T>(qvTextStream(), &sans.mapper, &sans.pool);
    Fill(*s, text, sans.attr);
    return s;
  }
  // A caret at the n-th character scrolled into view; the state's two positions.
  std::pair<long, long> CaretAt(qvTextStream& s, unsigned n) {
    qvTextPosn(&s, CharIndex(s, n), qvTextPosnBase::PosnAdvance).ScrollTo(env);
    return {State().HorzPosition(), State().VertPosition()};
  }
};

// A display reports its line count and bounds after each format: the vertical range
// becomes 0 to lines - 1 (one line: 0 to 0, whatever the range was built with), the
// horizontal one the extent's width in steps, and the bars hear both.
TEST_F(TextScrolling, RangesFollowTheDisplay) {
  struct Case {
    const char16_t* text;
    long vertMax;
  } cases[] = {{u"one", 0}, {u"", 0}, {u"a$b$c", 2}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    scroller.VertRange(0, 9);
    bars.clear();
    auto s = Shown<qvTextGrow>(cases[i].text);
    s->Width(In(3));
    qvTextDisplay* d = s->CreateDisplay(&scroller, &env);
    EXPECT_EQ(scroller.Display(), d) << i;
    EXPECT_EQ(scroller.VertRangeMax(), cases[i].vertMax) << i;
    EXPECT_EQ(scroller.HorzRangeMax(), 3 * 72000) << i << ": a grow is as wide as its width";
    EXPECT_NE(std::find(bars.begin(), bars.end(), "v range 0.." + std::to_string(cases[i].vertMax)), bars.end()) << i;
  }
}

// The same count and bounds reported again reposition nothing: a reformat that changes
// neither leaves the bars alone, a new line moves the range.
TEST_F(TextScrolling, TheSameReportTwiceDoesNotReposition) {
  auto s = Shown<qvTextGrow>(u"abc");
  s->Width(In(3));
  qvTextDisplay* d = s->CreateDisplay(&scroller, &env);
  bars.clear();
  d->Update();
  scroller.OnUpdate(1, In(0), In(3));
  EXPECT_EQ(bars, std::vector<std::string>{});
  qvTextPosn(s.get(), CharIndex(*s, 3), qvTextPosnBase::PosnAdvance).InsertPara();
  EXPECT_EQ(scroller.VertRangeMax(), 1);
  EXPECT_NE(std::find(bars.begin(), bars.end(), "v range 0..1"), bars.end());
  bars.clear();
  scroller.OnUpdate(2, In(0), In(3));
  EXPECT_EQ(bars, std::vector<std::string>{});
}

// The horizontal rule's closed form gives the stepping rule's answer: from inside the
// view, from past the range's end, left of the view, right of it, wider than it, and with
// the text starting left of 0.
TEST_F(TextScrolling, HorizontalIndexMatchesTheSteppingRule) {
  struct Case {
    int32_t left, right;  // the reported bounds
    long position, max;   // where the view is; the range cut after it was there
    int32_t low, high;    // the span to show
  } cases[] = {
      {0, 200000, 0, 200000, 1000, 1000},          // in view
      {0, 200000, 50000, 200000, 1000, 1000},      // left of the view
      {0, 200000, 0, 200000, 150000, 150000},      // right of it
      {0, 200000, 0, 200000, 150000, 260000},      // high edge past the text
      {0, 200000, 0, 200000, 10000, 100000},       // wider than the view: low stays in it
      {0, 200000, 120000, 30000, 1000, 2000},      // position past the cut range
      {0, 200000, 120000, 30000, 50000, 50000},    // past the range, caret beyond it too
      {-36000, 100000, 10000, 136000, -30000, -30000},  // text left of 0
      {-36000, 100000, 0, 136000, 90000, 95000},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    scroller.OnUpdate(1, In72(c.left), In72(c.right));
    scroller.HorzRange(0, c.right - c.left);
    State().ScrollTo(c.position, 0);
    ASSERT_EQ(State().HorzPosition(), c.position) << i;
    scroller.HorzRange(0, c.max);
    const qvTextScrollHorz rule(&scroller, &env);
    const long stepped = rule.qvTextScrollTo::ScrollIndex(In72(c.low), In72(c.high));
    EXPECT_EQ(rule.ScrollIndex(In72(c.low), In72(c.high)), stepped) << i;
    scroller.SuppressHorzScroll(1);
    EXPECT_EQ(rule.ScrollIndex(In72(c.low), In72(c.high)), 0) << i << ": suppressed";
    scroller.SuppressHorzScroll(0);
  }
}

// A caret below the view scrolls down until its line's bottom shows; one above it scrolls
// up to its line; one inside changes nothing.
TEST_F(TextScrolling, CaretsAboveAndBelowTheView) {
  auto s = Shown<qvTextGrow>(u"l0$l1$l2$l3$l4$l5$l6$l7$l8$l9");
  s->Width(In(1));
  qvTextDisplay* d = s->CreateDisplay(&scroller, &env);
  ASSERT_EQ(d->LineCount(), 10u);
  scroller.Extent(qvRect(In(0), In(0), In(1), d->SubHeight(0, 3)));
  struct Case {
    unsigned line;
    long expected;
  } cases[] = {{7, 5}, {6, 5}, {5, 5}, {2, 2}, {3, 2}, {9, 7}, {0, 0}};
  for (size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(CaretAt(*s, cases[i].line * 2).second, cases[i].expected) << i;
  }
}

// Scrolling down stops before an index at which the caret's top would leave the view:
// with a view half a line high the caret's line comes to the top and no further.
TEST_F(TextScrolling, ScrollingDownKeepsTheCaretsTop) {
  auto s = Shown<qvTextGrow>(u"l0$l1$l2$l3$l4");
  s->Width(In(1));
  qvTextDisplay* d = s->CreateDisplay(&scroller, &env);
  scroller.Extent(qvRect(In(0), In(0), In(1), d->Line(0)->Height() / 2));
  const qvTextDispLine& third = *d->Line(3);
  EXPECT_EQ(qvTextScrollVert(&scroller, &env).ScrollIndex(third.Top(), third.Bottom()), 3);
  State().ScrollTo(0, 4);
  EXPECT_EQ(qvTextScrollVert(&scroller, &env).ScrollIndex(third.Top(), third.Bottom()), 3);
}

// A caret right of the view scrolls right until it shows at the view's right edge; one
// left of it scrolls left to its own x; with horizontal scrolling suppressed the index
// is 0.
TEST_F(TextScrolling, CaretsLeftAndRightOfTheView) {
  const std::u16string text = u"the quick brown fox jumps over the lazy dog";
  auto s = Shown<qvTextLabel>(text);
  s->CreateDisplay(&scroller, &env);
  ASSERT_EQ(scroller.Right() - scroller.Left(), In72(W::Width(text)));
  const long end = W::Width(text) - 72000;
  EXPECT_EQ(CaretAt(*s, static_cast<unsigned>(text.size())).first, end);
  EXPECT_EQ(CaretAt(*s, 4).first, W::Width(u"the "));
  EXPECT_EQ(CaretAt(*s, 6).first, W::Width(u"the ")) << "in view";
  CaretAt(*s, static_cast<unsigned>(text.size()));
  scroller.SuppressHorzScroll(1);
  EXPECT_EQ(CaretAt(*s, static_cast<unsigned>(text.size())).first, 0);
}

// A scroll tells the embedded objects how far the text moved.
TEST_F(TextScrolling, EmbeddedObjectsHearTheScroll) {
  auto s = Shown<qvTextGrow>(u"l0$l1$l2$l3");
  s->Width(In(1));
  FixedEmbed model(Pt(5), Pt(5));
  auto* object = static_cast<FixedEmbed*>(qvTextPosn(s.get(), CharIndex(*s, 7), qvTextPosnBase::PosnAdvance).Insert(&model));
  qvTextDisplay* d = s->CreateDisplay(&scroller, &env);
  scroller.Extent(qvRect(In(0), In(0), In(1), d->Line(0)->Height()));
  State().ScrollTo(0, 2);
  EXPECT_EQ(object->adjusted, qvCoordPair(In(0), -d->SubHeight(0, 2)));
  State().ScrollTo(0, 1);
  EXPECT_EQ(object->adjusted, qvCoordPair(In(0), d->SubHeight(1, 2)));
}

// A scroller that outlives its display scrolls as one without a display.
TEST_F(TextScrolling, AScrollerOutlivesItsDisplay) {
  auto s = Shown<qvTextGrow>(u"l0$l1$l2");
  s->Width(In(1));
  s->CreateDisplay(&scroller, &env);
  ASSERT_NE(scroller.Display(), nullptr);
  s.reset();
  EXPECT_EQ(scroller.Display(), nullptr);
  State().ScrollTo(0, 2);
  EXPECT_EQ(State().Offset().Y(), In(0)) << "no lines: no distance";
}

// Clipping is needed only when the text is larger than the view.
TEST_F(TextScrolling, ClippingOnlyForTextLargerThanTheView) {
  EXPECT_EQ(scroller.SuppressClipRect(), 0) << "no display";
  EXPECT_EQ(scroller.PastYLimit(0), 1);
  EXPECT_EQ(scroller.VertRangeHeight(0, 3), In(0));
  auto s = Shown<qvTextBlock>(u"abc");
  s->Width(In(1)), s->Height(In(1));
  s->CreateDisplay(&scroller, &env);
  EXPECT_EQ(scroller.SuppressClipRect(), 1);
  s->Width(In(2));
  EXPECT_EQ(scroller.SuppressClipRect(), 0);
}

}  // namespace
