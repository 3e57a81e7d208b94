// The text scroller on a headless window: carets scrolled into view move the window's
// pixels and repaint what they uncover, and the window then shows exactly what a fresh
// paint of the scrolled view shows (ImageMagick's compare counts the differing pixels).
#include <gtest/gtest.h>

#include <cmath>

#include "lib/graphics/driver.h"
#include "lib/textlayout/editor.h"
#include "lib/textlayout/tests/draw_fixture.h"
#include "lib/textlayout/tests/scroll_fixture.h"

namespace {

// Pixels at 96 dpi of a length.
long Px(const qvUnitSpan& s) { return std::lround(s.ValueAsUnit(qvUnitSpan::UnitInch) * 96.0 / 72000); }

// The host's paint: each area erased to white, then the display drawn into it through the
// scroller's paint bracket.
struct EraseAndDraw : qvGfxHandler {
  void Paint(qvGfxEnv* env, const qvRect& area) override {
    long l = 0, t = 0, r = 0, b = 0;
    env->DriverAttach()->DevRect(area, &l, &t, &r, &b);
    env->DriverDetach();
    const RECT rect{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    const HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(static_cast<qvGfxMsEnv*>(env)->DeviceContext(), &rect, white);
    DeleteObject(white);
    display->GfxDraw(*env, area, nullptr);
  }
  qvTextDisplay* display = nullptr;
};

// A 1.5 x 1 inch view filling a window, showing ten lines of which the first is much
// wider than the view.
struct ScrollerWindow : ::testing::Test {
  const std::u16string first = u"the first line is long enough to scroll sideways";
  SansFont sans;
  HeadlessWindow window{144, 96};
  EraseAndDraw host;
  TestTextScroller scroller;
  std::unique_ptr<qvTextLabel> text;

  void SetUp() override {
    window.Env().EventHandler(&host);
    scroller.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
    scroller.ScrollBorder(1);
    scroller.Extent(qvRect(In(0), In(0), In(1.5), In(1)));
    scroller.AddEnv(&window.Env());
    text = std::make_unique<qvTextLabel>(qvTextStream(), &sans.mapper, &sans.pool);
    Fill(*text, first + u"$one$two$three$four$five$six$seven$eight$nine", PlainAttr(sans));
    host.display = text->CreateDisplay(&scroller, &window.Env());
    ASSERT_EQ(host.display->LineCount(), 10u);
    Repaint();
  }
  void TearDown() override {
    text.reset();
    scroller.RemoveEnv(&window.Env());
  }
  // The paint message for all of the window.
  void Repaint() {
    InvalidateRect(window.Handle(), nullptr, 1);
    window.Env().WindowPaint();
  }
  const qvGfxScrollingEnv& State() { return *scroller.ScrollingEnv(&window.Env()); }
};

// A caret at the first line's end scrolls right, one at the start of line 8 (left of the
// view and below it) scrolls back left and down, one at the first line's end again right
// and up. After each scroll the window differs from before and equals its own fresh
// repaint.
TEST_F(ScrollerWindow, CaretsScrolledIntoViewLeaveWhatAFreshPaintShows) {
  ImageDir dir;
  window.Write(dir.Path("start.ppm"));
  // The first line index at whose top a 1-inch view shows line 8's bottom.
  long showsEight = 0;
  while (host.display->Line(8)->Bottom() > host.display->Line(static_cast<unsigned>(showsEight))->Top() + In(1))
    ++showsEight;
  // Behind the first line's last character; in front of line 8's first one.
  const unsigned firstEnd = CharIndex(*text, static_cast<unsigned>(first.size()) - 1) + 1;
  const unsigned eight = CharIndex(*text, static_cast<unsigned>(first.size() + 3 + 3 + 5 + 4 + 4 + 3 + 5));
  struct Case {
    unsigned index;
    long horizontal, vertical;
  } cases[] = {
      {firstEnd, W::Width(first) - 108000, 0},
      {eight, 0, showsEight},
      {firstEnd, W::Width(first) - 108000, 0},
  };
  std::string before = "start.ppm";
  for (size_t i = 0; i < std::size(cases); ++i) {
    qvTextPosn(text.get(), cases[i].index, qvTextPosnBase::PosnAdvance).ScrollTo(window.Env());
    RECT pending{};
    EXPECT_FALSE(GetUpdateRect(window.Handle(), &pending, 0)) << i << ": the scroll repainted what it uncovered";
    const qvGfxScrollingEnv& state = State();
    EXPECT_EQ(state.HorzPosition(), cases[i].horizontal) << i;
    EXPECT_EQ(state.VertPosition(), cases[i].vertical) << i;
    const std::string scrolled = "scrolled" + std::to_string(i) + ".ppm";
    const std::string fresh = "fresh" + std::to_string(i) + ".ppm";
    window.Write(dir.Path(scrolled));
    EXPECT_GT(dir.Differing(before, scrolled), 0) << i;
    Repaint();
    window.Write(dir.Path(fresh));
    EXPECT_EQ(dir.Differing(scrolled, fresh), 0) << i;
    before = fresh;
  }
}

// An editor in the view: line moves below the view's bottom scroll it down, and the
// window's caret, placed through the host's conversion and carried along by the scroll,
// stays on its line inside the window (to a pixel: the scroll moves the caret by the
// exact distance, the text by whole pixels).
TEST_F(ScrollerWindow, TheEditorsCaretStaysInTheWindow) {
  struct InView : qvTextEditor {
    using qvTextEditor::qvTextEditor;
    void RelToAbs(qvGfxEnv* env, qvCoordPair& p) override {
      const qvGfxScrollingEnv* state = view->ScrollingEnv(env);
      p = p + state->Offset() - view->BaseOffset();
    }
    TestTextScroller* view = nullptr;
  };
  InView e(&window.Env());
  e.view = &scroller;
  e.Associate(qvTextRange(text.get(), 0, 0));
  for (unsigned line = 1; line < 10; ++line) {
    ASSERT_EQ(e.MoveLine(1, 0), 1) << line;
    qvRect caret;
    ASSERT_TRUE(host.display->CaretPos(e.Range().Loose(), caret)) << line;
    QVCARETINFO info{};
    ASSERT_TRUE(qvGetCaretInfo(&info));
    EXPECT_TRUE(info.visible) << line;
    EXPECT_LE(std::abs(info.y - Px(caret.Top() + State().Offset().Y())), 1) << line;
    EXPECT_GE(info.y, 0) << line;
    EXPECT_LE(info.y + info.height, 96 + 1) << line;
  }
  EXPECT_GT(State().VertPosition(), 0);
}

}  // namespace
