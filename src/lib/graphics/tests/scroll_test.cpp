// Scrolling: positions and offsets, what the device is asked to move or repaint, the bars
// the host is told about, the caret riding along, repositioning and the paint bracket.
//
// The view is 100 x 50 pixels at 100 dots per inch (one pixel is 720 of unit code 3), its
// lines 10 pixels high and its columns one pixel wide.
#include <gtest/gtest.h>

#include "lib/graphics/scroll.h"
#include "lib/graphics/tests/graphics_fixture.h"
#include "lib/graphics/testing/host_standins.h"

namespace {

struct ScrollFixture : ::testing::Test {
  qvGfxRecordingDriver driver{1000, 1000, 100};
  qvGfxRecordingEnv env{&driver};
  std::vector<std::string> bars;
  qvGfxRecordingScroller horz{qvGfxScroller::Horizontal, &bars};
  qvGfxRecordingScroller vert{qvGfxScroller::Vertical, &bars};
  qvGfxTestScrollingView view{In3(7200), In3(720)};

  void SetUp() override {
    qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
    // Bars 16 pixels thick measure 16 * 720 = 11520 units, the figure that appears in the
    // placement messages.
    qvGfxRecordingScroller::BarSizes(16, 16);
    env.PrimaryHorzScroller(&horz);
    env.PrimaryVertScroller(&vert);
    // The style is set ahead of the ranges because a range for a bar that the style leaves out
    // reads back as 0.
    view.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
    view.Extent(Rect3(0, 0, 72000, 36000));
    view.HorzRange(0, 100);
    view.VertRange(0, 20);
  }
  // Attaching reports ranges and places bars, so the logs are emptied after it and a test sees
  // only the messages of its own steps. The view's own log is not cleared here.
  qvGfxScrollingEnv* Added(qvGfxScrollingObj& obj) {
    obj.AddEnv(&env);
    bars.clear();
    driver.Take();
    return obj.ScrollingEnv(&env);
  }
  std::vector<std::string> Areas() const {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < env.InvalidAreaCount(); ++i)
      out.push_back(GfxText(env.InvalidAreaAt(i)->Area()) + " erase " + std::to_string(env.InvalidAreaAt(i)->Erase()));
    return out;
  }
};

TEST_F(ScrollFixture, AddingAnEnvironmentClonesAndPlacesItsBars) {
  view.AddEnv(&env);
  // Adding the same environment again must be harmless: no second state and, as the message list
  // below shows, no second set of bar messages.
  view.AddEnv(&env);
  EXPECT_EQ(view.StateCount(), 1u) << "one state per environment";
  const qvGfxScrollingEnv* s = view.ScrollingEnv(&env);
  ASSERT_NE(s, nullptr);
  EXPECT_NE(s->HorzScroller(), &horz) << "secondary bars are the state's own";
  EXPECT_EQ(s->HorzScroller()->ScrollingEnv(), s);
  // Just outside the extent: below it and to its right, 16 pixels thick.
  EXPECT_EQ(bars, (std::vector<std::string>{"h range 0..100", "h place 0,36000 72000x11520", "v range 0..20",
                                            "v place 72000,0 11520x36000"}));
  // The total extent includes the bars: 72000 + 11520 = 83520 wide and 36000 + 11520 = 47520 high.
  // Setting that total takes the bars off again and gives back the original extent.
  EXPECT_EQ(GfxText(view.TotalExtent(&env)), "0,0 83520,47520");
  view.TotalExtent(&env, Rect3(0, 0, 83520, 47520));
  EXPECT_EQ(GfxText(view.Extent()), "0,0 72000,36000");
  qvPtrArray<qvGfxEnv*> envs;
  view.EnumGfxEnv(envs);
  ASSERT_EQ(envs.Count(), 1u);
  EXPECT_EQ(envs[0], &env);
  view.RemoveEnv(&env);
  EXPECT_EQ(view.StateCount(), 0u);
  EXPECT_EQ(GfxRaised([&] { view.RemoveEnv(&env); }), 17829);
}

TEST_F(ScrollFixture, APrimaryViewBorrowsTheEnvironmentsBars) {
  qvGfxTestScrollingView primary(In3(7200), In3(720));
  // Type and style are set before the view is attached, since the state picks its bars while it is
  // being created.
  primary.ScrollerType(qvGfxScrollingObj::ScrollPrimary);
  primary.ScrollerStyle(qvGfxScrollingObj::ScrollVert);
  primary.VertRange(0, 5);
  qvGfxScrollingEnv* s = Added(primary);
  EXPECT_EQ(s->VertScroller(), &vert);
  EXPECT_EQ(s->HorzScroller(), nullptr) << "style 2: no horizontal bar";
  // The driver's 1000 pixels at 720 units each give 720000 in both directions, replacing an extent
  // of the view's own.
  EXPECT_EQ(GfxText(s->Extent()), "0,0 720000,720000") << "the environment's visible area";
  primary.RemoveEnv(&env);
  EXPECT_EQ(vert.Orientation(), qvGfxScroller::Vertical) << "the borrowed bar lives on";
}

TEST_F(ScrollFixture, ScrollToClampsAndAScrollWithoutChangeDoesNothing) {
  qvGfxScrollingEnv* s = Added(view);
  // Positions are clamped to the range, 0 to 100, and not to the last full view. Position 100
  // therefore shifts the content by 100 * 720 = 72000, a whole view width. The vertical position
  // stays at 0, so only the horizontal bar gets a message.
  s->ScrollTo(500, -3);
  EXPECT_EQ(s->HorzPosition(), 100);
  EXPECT_EQ(s->VertPosition(), 0);
  EXPECT_EQ(GfxText(s->Offset()), "-72000,0");
  EXPECT_EQ(bars, (std::vector<std::string>{"h position 100"}));
  // A whole view or more is repainted rather than moved; the scrolled rectangle leaves out
  // a one-pixel border at the left, top and bottom of a secondary view.
  EXPECT_TRUE(driver.Take("scroll").empty());
  EXPECT_EQ(Areas(), (std::vector<std::string>{"720,720 72000,35280 erase 1"}));
  EXPECT_EQ(view.log, (std::vector<std::string>{"adjust by -72000,0"}));
  bars.clear(), view.log.clear(), driver.Take();
  // These values clamp to 100 and 0, where the view already is, so the clamped position and not
  // the argument decides whether there is anything to do.
  s->ScrollTo(999, -1);
  EXPECT_TRUE(bars.empty());
  EXPECT_TRUE(driver.Take().empty()) << "not even a repaint";
  EXPECT_TRUE(view.log.empty());
}

TEST_F(ScrollFixture, TheDeviceMovesThePixelsWhenItCan) {
  qvGfxScrollingEnv* s = Added(view);
  driver.ScrollAnswer(1);
  // Two lines down move the pixels up by 2 * 7200 = 14400. As the device accepts the move, no area
  // is left for repainting.
  s->Scroll(0, 2, 1);
  EXPECT_EQ(driver.Take("scroll"), (std::vector<std::string>{"scroll 0,-14400 in 720,720 72000,35280"}));
  EXPECT_EQ(env.InvalidAreaCount(), 0u);
  EXPECT_EQ(s->VertPosition(), 2);
  EXPECT_EQ(bars, (std::vector<std::string>{"v position 2"}));
  driver.ScrollAnswer(0);
  // The device is asked first even when it will decline; only then is the scrolled rectangle
  // invalidated.
  s->Scroll(0, -1, 0);
  EXPECT_EQ(driver.Take("scroll").size(), 1u);
  EXPECT_EQ(Areas(), (std::vector<std::string>{"720,720 72000,35280 erase 1"})) << "the device declined";
  EXPECT_EQ(bars.size(), 1u) << "updateScrollers 0: the bar is not told";
  // With ScrollBorder set the whole extent scrolls.
  view.ScrollBorder(1);
  driver.ScrollAnswer(1);
  s->Scroll(0, 1, 1);
  EXPECT_EQ(driver.Take("scroll"), (std::vector<std::string>{"scroll 0,-7200 in 0,0 72000,36000"}));
}

TEST_F(ScrollFixture, TheBaseArithmeticMovesOnePositionAndNoPixels) {
  // With line height and column width both zero the view falls back on the base arithmetic.
  qvGfxTestScrollingView base(In3(0), In3(0));
  base.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
  base.Extent(Rect3(0, 0, 72000, 36000));
  base.HorzRange(0, 10);
  base.VertRange(0, 10);
  qvGfxScrollingEnv* s = Added(base);
  // The position and its bar still change, but a step worth zero units gives the device nothing to
  // move and the view nothing to adjust.
  s->Scroll(1, 0, 1);
  EXPECT_EQ(s->HorzPosition(), 1);
  EXPECT_EQ(bars, (std::vector<std::string>{"h position 1"}));
  EXPECT_TRUE(driver.Take().empty()) << "the base range width is zero";
  EXPECT_TRUE(base.log.empty());
  // Only the sign of the distance counts here: however large it is, the horizontal position goes
  // from 1 to 2, and the negative vertical one stops at the range's start.
  s->ScrollTo(Pt3(500000, -500000));
  EXPECT_EQ(s->HorzPosition(), 2) << "one position per call";
  EXPECT_EQ(s->VertPosition(), 0) << "already at the start";
  EXPECT_EQ(base.CalcVertPos(10, In3(1)), 10) << "at the end";
  EXPECT_EQ(base.CalcVertPos(3, In3(-1)), 2);
  EXPECT_EQ(base.CalcVertPos(3, In3(0)), 3);
}

TEST_F(ScrollFixture, ScrollToADistanceGoesByTheViewsLines) {
  qvGfxScrollingEnv* s = Added(view);
  // The vertical distance is 21700, which is three lines of 7200 with 100 left over. The rest is
  // dropped, so the offset lands on a line boundary at -21600.
  s->ScrollTo(Pt3(720 * 5, 7200 * 3 + 100));
  EXPECT_EQ(s->HorzPosition(), 5);
  EXPECT_EQ(s->VertPosition(), 3);
  EXPECT_EQ(GfxText(s->Offset()), "-3600,-21600");
}

TEST_F(ScrollFixture, AScrollEventDuringAScrollIsIgnored) {
  qvGfxScrollingEnv* s = Added(view);
  int inner = 0;
  view.onAdjust = [&] {
    ++inner;
    // This event arrives while the outer scroll is still running. If it were obeyed, the callback
    // would run again and the position would pass 1.
    s->VertScroller()->ScrollEvent(5);
  };
  s->VertScroller()->ScrollEvent(1);
  EXPECT_EQ(inner, 1);
  EXPECT_EQ(s->VertPosition(), 1);
  // A scroll that raises still ends the guard.
  view.onAdjust = [] { QvExThrow(17829); };
  // The callback's exception reaches the caller, so the guard must be released on that way out
  // too. Otherwise the events below would be ignored.
  EXPECT_EQ(GfxRaised([&] { s->VertScroller()->ScrollEvent(1); }), 17829);
  view.onAdjust = nullptr;
  // An absolute position is used here, so the result does not depend on how far the failed scroll
  // got.
  s->VertScroller()->ScrollToEvent(4);
  EXPECT_EQ(s->VertPosition(), 4);
  s->HorzScroller()->ScrollToEvent(7);
  EXPECT_EQ(s->HorzPosition(), 7);
}

TEST_F(ScrollFixture, TheCaretMovesWithTheContentAndShrinksOutOfSight) {
  qvGfxScrollingEnv* s = Added(view);
  driver.SetCaretVisible(1);
  driver.CaretSize(In3(720), In3(7200));
  driver.CaretMove(Pt3(7200, 7200));
  // Setting up the caret is recorded as well, so those calls are thrown away before the scrolls
  // are checked.
  driver.Take();
  s->Scroll(0, 1, 1);
  EXPECT_EQ(driver.Take("caret"), (std::vector<std::string>{"caret size 720x7200", "caret move 7200,0"}));
  // The caret's top goes from 0 to -7200. With a height of 7200 its centre lies at -3600, so it is
  // given no size, yet it keeps moving with the content.
  s->Scroll(0, 1, 1);
  EXPECT_EQ(driver.Take("caret"), (std::vector<std::string>{"caret size 0x0", "caret move 7200,-7200"}))
      << "its centre is above the view";
  // The size must be remembered while the caret is hidden, as the driver has meanwhile been told
  // 0x0.
  s->Scroll(0, -2, 1);
  EXPECT_EQ(driver.Take("caret"), (std::vector<std::string>{"caret size 720x7200", "caret move 7200,7200"}))
      << "back in sight at the size it had";
}

TEST_F(ScrollFixture, RangesFollowTheStyle) {
  qvGfxTestScrollingView vertical(In3(7200), In3(720));
  vertical.ScrollerStyle(qvGfxScrollingObj::ScrollVert);
  vertical.HorzRange(0, 10);
  vertical.VertRange(2, 5);
  EXPECT_EQ(vertical.HorzRangeMax(), 0) << "no horizontal bar, no horizontal range";
  EXPECT_EQ(vertical.VertRangeMin(), 2);
  EXPECT_EQ(vertical.VertRangeMax(), 5);
  qvGfxScrollingEnv* s = Added(view);
  // Changing the range of an attached view is passed on to its bar at once, without a scroll.
  view.VertRange(0, 30);
  EXPECT_EQ(bars, (std::vector<std::string>{"v range 0..30"}));
  s->Scroll(0, 3, 1);
  s->Reset();
  EXPECT_EQ(s->VertPosition(), 0);
  EXPECT_EQ(GfxText(s->Offset()), "0,0");
}

TEST_F(ScrollFixture, ScrollUpdateBringsAnAreaWellInside) {
  // Each case starts from position 0; horz and vert are the positions expected afterwards, in
  // columns and lines.
  struct Case {
    const char* what;
    qvRect area;
    int32_t contentWidth;
    int scrolled;
    long horz, vert;
  } cases[] = {
      {"well inside", Rect3(7200, 7200, 14400, 14400), 720000, 0, 0, 0},
      // Its left edge to the middle of the view: 64800 - 36000 = 28800, 40 columns.
      {"touching the right edge", Rect3(64800, 7200, 72000, 14400), 720000, 1, 40, 0},
      // The content ends 20 columns after the view: the last scroll position is nearer.
      {"near the end of the content", Rect3(64800, 7200, 72000, 14400), 86400, 1, 20, 0},
      // Its top to the middle: 28800 - 18000 = 10800, one and a half lines: one.
      {"touching the bottom", Rect3(7200, 28800, 14400, 36000), 720000, 1, 0, 1},
      {"touching the top", Rect3(7200, 0, 14400, 7200), 720000, 1, 0, 0},
  };
  for (const Case& c : cases) {
    qvGfxTestScrollingView v(In3(7200), In3(720));
    v.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
    v.Extent(Rect3(0, 0, 72000, 36000));
    v.HorzRange(0, 100);
    v.VertRange(0, 20);
    qvGfxScrollingEnv* s = Added(v);
    // A result of 1 does not promise a changed position: in the last case the area asks for 0 -
    // 18000, which is above the start, so the view stays at 0,0 and still answers 1.
    EXPECT_EQ(v.ScrollUpdate(&env, c.area, In3(c.contentWidth)), c.scrolled) << c.what;
    EXPECT_EQ(s->HorzPosition(), c.horz) << c.what;
    EXPECT_EQ(s->VertPosition(), c.vert) << c.what;
    // The environment is shared by all cases while the view ends with this pass, so it is detached
    // first.
    v.RemoveEnv(&env);
  }
  qvGfxTestScrollingView elsewhere(In3(7200), In3(720));
  EXPECT_EQ(elsewhere.ScrollUpdate(&env, Rect3(0, 0, 1, 1), In3(1)), 0) << "no state";
}

TEST_F(ScrollFixture, RepositionAfterTheContentShrank) {
  qvGfxScrollingEnv* s = Added(view);
  view.Reposition(&env);
  EXPECT_EQ(s->VertPosition(), 0) << "an unscrolled view keeps its position";
  EXPECT_EQ(GfxText(s->Offset()), "0,0");
  EXPECT_TRUE(driver.Take("scroll").empty());
  s->ScrollTo(0, 10);
  view.VertRange(0, 12);
  // Setting the range has already told the bar, so the list is emptied to leave only what the next
  // call reports.
  bars.clear();
  // A null environment still reaches the attached one. The position falls from 10 to 7 and the
  // offset with it, to 7 * 7200 = 50400.
  view.Reposition(nullptr);
  // 12 lines in a view of 5: at most 7 lines scrolled.
  EXPECT_EQ(s->VertPosition(), 7);
  EXPECT_EQ(GfxText(s->Offset()), "0,-50400");
  view.VertRange(0, 2);
  bars.clear();
  view.Reposition(&env);
  EXPECT_EQ(s->VertPosition(), 0) << "the content is shorter than the view";
  EXPECT_EQ(GfxText(s->Offset()), "0,0");
  // Repositioning repeats range, position and place for both bars, even for the horizontal one,
  // where nothing changed.
  EXPECT_EQ(bars, (std::vector<std::string>{"h range 0..100", "h position 0", "h place 0,36000 72000x11520",
                                            "v range 0..2", "v position 0", "v place 72000,0 11520x36000"}));
}

TEST_F(ScrollFixture, VisibilityInvalidationAndThePaintBracket) {
  qvGfxScrollingEnv* s = Added(view);
  EXPECT_TRUE(s->IsVisible(Rect3(0, 0, 72000, 36000))) << "exactly the view";
  // One unit too tall is enough to fail: the area must lie wholly inside the view, not merely
  // overlap it.
  EXPECT_FALSE(s->IsVisible(Rect3(0, 0, 72000, 36001)));
  s->Scroll(0, 1, 1);  // one line down: content y 7200 shows at view y 0
  driver.Take();
  EXPECT_FALSE(s->IsVisible(Rect3(0, 0, 720, 720)));
  view.origin = Pt3(7200, 0);  // the host window's view starts 10 pixels to the right
  // Both shifts apply: the host origin adds 7200 to x, and the scroll takes 7200 from y.
  EXPECT_EQ(GfxText(view.RelToAbs(&env, Rect3(0, 7200, 720, 7920))), "7200,0 7920,720");
  view.InvalidateArea(Rect3(0, 100800, 720, 108000), 0);
  EXPECT_EQ(view.log.back(), "adjust by 0,-7200") << "below the view: nothing invalidated";
  view.InvalidateArea(Rect3(0, 7200, 720, 7920), 0);
  // Invalidation subtracts the scroll but leaves out the host origin, so x stays 0 here.
  EXPECT_EQ(view.log.back(), "invalidate 0,0 720,720");

  env.DriverAttach();
  qvRect area = Rect3(0, 0, 720, 720);
  // BeginPaint rewrites the caller's area from view to content coordinates, adding the 7200
  // scrolled, and shifts drawing the other way until EndPaint.
  view.BeginPaint(&env, area);
  EXPECT_EQ(GfxText(area), "0,7200 720,7920") << "in content coordinates";
  driver.RelLine(Pt3(0, 7200), Pt3(7200, 7200), qvGfxDriver::DrawNormal);
  view.EndPaint(&env);
  // The same line is drawn again to show that EndPaint took the shift back: it now lands at pixel
  // row 10 instead of 0.
  driver.RelLine(Pt3(0, 7200), Pt3(7200, 7200), qvGfxDriver::DrawNormal);
  qvRect outside = Rect3(0, 72000, 720, 72720);
  view.BeginPaint(&env, outside);
  // An area that came back empty still needs its EndPaint.
  view.EndPaint(&env);
  EXPECT_EQ(GfxText(outside), "0,0 0,0") << "outside the view: empty, not shifted";
  env.DriverDetach();
  const std::vector<std::string> lines = driver.Take("line");
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "line 0,0 7200,0 = 0,0 10,0 mode 0") << "content moved up one line";
  EXPECT_EQ(lines[1], "line 0,7200 7200,7200 = 0,10 10,10 mode 0");
}

TEST(Scroll, NullArguments) {
  qvGfxRecordingDriver driver(10, 10, 100);
  qvGfxRecordingEnv env(&driver);
  qvGfxTestScrollingView view(In3(0), In3(0));
  std::vector<std::string> log;
  qvGfxRecordingScroller bar(qvGfxScroller::Vertical, &log);
  // The constructor refuses a null for either argument with one code, while the two setters below
  // each raise another.
  EXPECT_EQ(GfxRaised([&] { qvGfxScrollingEnv(nullptr, &view); }), 17849);
  EXPECT_EQ(GfxRaised([&] { qvGfxScrollingEnv(&env, nullptr); }), 17849);
  EXPECT_EQ(GfxRaised([&] { qvGfxScrollingEnv(&env, &view).ScrollingObj(nullptr); }), 17848);
  EXPECT_EQ(GfxRaised([&] { bar.ScrollingEnv(nullptr); }), 17868);
}

}  // namespace
