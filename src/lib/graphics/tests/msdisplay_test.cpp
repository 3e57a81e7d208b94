// The display driver and qvGfxMsEnv over headless windows: the paint cycle (and a paint
// message while drawing), the caret, scrolling against a fresh paint, palettes on 8-bit
// windows.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "lib/graphics/msdisplay.h"
#include "lib/graphics/msenv.h"
#include "lib/graphics/tests/graphics_fixture.h"

namespace {

// One pixel at 96 dpi in unit code 3.
constexpr int32_t kPx96 = 750;
// Takes pixel edges, so Px(10, 10, 50, 30) starts at 7500 units and covers 40 x 20 pixels.
qvRect Px(int32_t l, int32_t t, int32_t r, int32_t b) { return Rect3(l * kPx96, t * kPx96, r * kPx96, b * kPx96); }

// Lets each test supply its drawing as a lambda. The count goes up before the lambda runs, so the
// lambda sees 1 during the first paint.
struct FunctionHandler : qvGfxHandler {
  std::function<void(qvGfxEnv*, const qvRect&)> paint;
  int calls = 0;
  void Paint(qvGfxEnv* env, const qvRect& area) override {
    ++calls;
    if (paint) paint(env, area);
  }
};

// A window's pixels, 0x00RRGGBB.
std::vector<uint32_t> Pixels(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  // One 32-bit value per pixel, row after row: pixel (x, y) is at y * width + x.
  std::vector<uint32_t> p(static_cast<std::size_t>(r.right) * static_cast<std::size_t>(r.bottom));
  GetBitmapBits(qvWindowSurface(window), static_cast<LONG>(p.size() * 4), p.data());
  for (uint32_t& v : p) v &= 0xFFFFFF;
  return p;
}

// Owns the window for one scope. The tests declare it before the qvGfxMsEnv that uses it, so the
// environment is destroyed first, while the handle still exists.
struct Window {
  HWND handle;
  Window(int w, int h, int bits = 32) : handle(qvCreateWindow(w, h, bits, nullptr, nullptr)) {}
  ~Window() { qvDestroyWindow(handle); }
};

class MsDisplay : public ::testing::Test {
 protected:
  // The default unit is a static setting, so it is set again before each test.
  void SetUp() override { qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch); }
  const qvGfxFillAttr red_{qvGfxAttr::StyleSolid, 100, qvGfxColour(255, 0, 0, 255), qvGfxColour(255, 255, 255, 255)};
};

// InvalidateRect marks the window, WindowPaint calls the handler, and the handler draws through
// the environment's driver. Afterwards no update region may remain, or the system would go on
// asking for paints, and the attach count must be back at 0.
TEST_F(MsDisplay, ThePaintCycleDrawsTheUpdateRegionAndValidatesIt) {
  Window w(120, 80);
  qvGfxMsEnv env(w.handle, 0);
  FunctionHandler h;
  h.paint = [&](qvGfxEnv* e, const qvRect&) {
    e->Driver()->FillAttr(&red_);
    e->Driver()->AbsFillRect(Px(10, 10, 50, 30), qvGfxDriver::DrawNormal);
  };
  env.EventHandler(&h);
  InvalidateRect(w.handle, nullptr, 1);
  env.WindowPaint();
  EXPECT_EQ(h.calls, 1);
  RECT u{};
  EXPECT_FALSE(GetUpdateRect(w.handle, &u, 0));
  const std::vector<uint32_t> p = Pixels(w.handle);
  // Pixel (20, 20) is inside the bar, and (5, 5) on the next line is outside it.
  EXPECT_EQ(p[20 * 120 + 20], 0xFF0000u);
  EXPECT_EQ(p[5 * 120 + 5], 0xFFFFFFu);
  EXPECT_EQ(env.AttachCount(), 0);
}

TEST_F(MsDisplay, APaintMessageWhileDrawingIsPaintedAfterwards) {
  Window w(100, 100);
  qvGfxMsEnv env(w.handle, 0);
  FunctionHandler h;
  std::vector<qvRect> areas;
  h.paint = [&](qvGfxEnv*, const qvRect& area) {
    areas.push_back(area);
    // Only the first paint invalidates again; without this condition each paint would ask for
    // another.
    if (h.calls == 1) {
      const RECT late{60, 60, 70, 70};
      InvalidateRect(w.handle, &late, 1);
      env.WindowPaint();  // the window procedure's paint message, nested
      RECT u{};
      EXPECT_FALSE(GetUpdateRect(w.handle, &u, 0)) << "taken off the window";
    }
  };
  env.EventHandler(&h);
  const RECT first{0, 0, 20, 20};
  InvalidateRect(w.handle, &first, 1);
  env.WindowPaint();
  // Each call records one area, so this also guards the reads of areas[1] below.
  ASSERT_EQ(h.calls, 2);
  // The second area covers the late rectangle (grown by a pixel for painting).
  EXPECT_LE(areas[1].Left().ValueAsUnit(qvUnitSpan::UnitInch), 60 * kPx96);
  EXPECT_GE(areas[1].Right().ValueAsUnit(qvUnitSpan::UnitInch), 70 * kPx96);
}

// Follows one caret through its states, so the order of calls matters: gaining the focus creates
// it hidden, size and position are set before it is shown, and losing the focus has a different
// result for a hidden caret than for a visible one.
TEST_F(MsDisplay, TheCaretFollowsFocusSizeMoveAndShow) {
  Window w(100, 100);
  qvGfxMsEnv env(w.handle, 0);
  auto* d = static_cast<qvGfxMsDisplayDriver*>(env.Driver());
  QVCARETINFO c{};
  d->Focus(1);
  qvGetCaretInfo(&c);
  EXPECT_EQ(c.window, w.handle);
  EXPECT_FALSE(c.visible) << "a new caret is hidden";
  // 10 / 72 inch x 96 = 13.3, so 13 pixels.
  EXPECT_EQ(c.height, 13);  // 10 points at 96 dpi
  d->CaretSize(qvUnitSpan(qvUnitSpan::UnitInch, 2 * kPx96), qvUnitSpan(qvUnitSpan::UnitInch, 20 * kPx96));
  d->CaretMove(Pt3(30 * kPx96, 40 * kPx96));
  d->CaretShow();
  qvGetCaretInfo(&c);
  EXPECT_EQ((std::vector<LONG>{c.width, c.height, c.x, c.y, c.visible}), (std::vector<LONG>{2, 20, 30, 40, 1}));
  EXPECT_TRUE(d->CaretIsVisible());
  d->CaretHide();
  qvGetCaretInfo(&c);
  EXPECT_FALSE(c.visible);
  // Losing the focus while hidden keeps the caret; while shown it goes.
  d->Focus(0);
  EXPECT_TRUE(d->CaretCreated());
  qvGetCaretInfo(&c);
  EXPECT_EQ(c.window, w.handle);
  // The caret outlived the first loss of focus, so it can be shown again to try the other case.
  d->CaretShow();
  d->Focus(0);
  qvGetCaretInfo(&c);
  EXPECT_EQ(c.window, 0u);
  EXPECT_FALSE(d->CaretCreated());
}

// Scrolls one window and paints only what the scroll uncovered, then paints a second window whole
// at the same offset. Any pixel moved wrongly or left unpainted makes the two differ.
TEST_F(MsDisplay, AScrolledAndRepaintedWindowEqualsAFreshPaint) {
  // A page of bars, drawn scrolled up by offset pixels.
  int offset = 0;
  // Reads offset by reference, so both windows follow later changes to it. The bars vary in
  // colour, left edge and width, so that a shifted row does not look like its neighbour.
  auto page = [&](qvGfxEnv* e, const qvRect&) {
    for (int y = 0; y < 400; y += 12) {
      const qvGfxFillAttr bar(qvGfxAttr::StyleSolid, 100, qvGfxColour(y % 255, 40, 255 - y % 255, 255),
                              qvGfxColour(255, 255, 255, 255));
      e->Driver()->FillAttr(&bar);
      e->Driver()->AbsFillRect(Px(5 + y % 30, y - offset, 90 - y % 20, y - offset + 7), qvGfxDriver::DrawNormal);
    }
  };
  struct Case {
    // One scroll each way: 17 moves the page up, -23 moves it down.
    int dy;
  } cases[] = {{17}, {-23}};
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    Window scrolled(100, 120), fresh(100, 120);
    qvGfxMsEnv a(scrolled.handle, 0), b(fresh.handle, 0);
    FunctionHandler h;
    h.paint = page;
    a.EventHandler(&h);
    b.EventHandler(&h);
    offset = 40;
    InvalidateRect(scrolled.handle, nullptr, 1);
    a.WindowPaint();
    // Must change before the repaint, or the uncovered strip would be drawn for the old position.
    // For 17 the offset goes from 40 to 57 and the content moves by -17 x 750 = -12750 units.
    offset = 40 + cases[i].dy;
    ASSERT_TRUE(a.Driver()->AbsScroll(qvUnitSpan(qvUnitSpan::UnitInch, 0),
                                      qvUnitSpan(qvUnitSpan::UnitInch, -cases[i].dy * kPx96), Px(0, 0, 100, 120)))
        << i;
    RECT u{};
    ASSERT_TRUE(GetUpdateRect(scrolled.handle, &u, 0)) << i;
    // Only the uncovered strip may be invalid. A larger region would let the repaint hide errors
    // in the moved pixels.
    EXPECT_EQ(u.bottom - u.top, std::abs(cases[i].dy)) << i;
    a.WindowPaint();
    InvalidateRect(fresh.handle, nullptr, 1);
    b.WindowPaint();
    EXPECT_EQ(Pixels(scrolled.handle), Pixels(fresh.handle)) << i;
  }
}

// The palette is set once for all environments, and each window then realises it for itself. A
// non-zero answer means that the window's colours changed and it has been invalidated; asking
// again without a change gives 0.
TEST_F(MsDisplay, PalettesInvalidateAnEightBitWindowAndUpdateColours) {
  LOGPALETTE lp{0x300, 1, {{10, 20, 30, 0}}};
  const HPALETTE palette = CreatePalette(&lp);
  qvGfxMsEnv::SetBitmapPalette(palette);
  Window paletted(50, 50, 8), other(50, 50, 8), truecolour(50, 50, 32);
  qvGfxMsEnv env(paletted.handle, 0), otherEnv(other.handle, 0), trueEnv(truecolour.handle, 0);
  RECT u{};
  EXPECT_NE(env.QueryNewPalette(), 0);
  EXPECT_TRUE(GetUpdateRect(paletted.handle, &u, 0));
  EXPECT_EQ(u.right, 50);
  // Clears the update region left by the first realisation.
  ValidateRect(paletted.handle, nullptr);
  EXPECT_EQ(env.QueryNewPalette(), 0) << "realised already";
  EXPECT_EQ(trueEnv.QueryNewPalette(), 0) << "a 32-bit window shows every colour";
  EXPECT_FALSE(GetUpdateRect(truecolour.handle, &u, 0));
  // Another window takes the foreground palette: the first one's colours are updated.
  EXPECT_NE(otherEnv.QueryNewPalette(), 0);
  env.PaletteChanged(paletted.handle);
  EXPECT_EQ(qvWindowColourUpdates(paletted.handle), 1);
  EXPECT_EQ(static_cast<qvGfxMsDisplayDriver*>(env.Driver())->PaletteInBackground(), 1);
  // Unset before the handle is deleted, so that the shared setting does not keep a dead palette.
  qvGfxMsEnv::SetBitmapPalette(0);
  DeleteObject(palette);
}

// A default context names no window, so the constructor must raise; FAIL is reached only if it
// returns.
TEST_F(MsDisplay, AWindowlessDisplayContextIsRefused) {
  qvGfxMsDisplayContext none;
  try {
    qvGfxMsDisplayDriver d(none);
    FAIL() << "no window";
  } catch (const qvExFull& e) {
    EXPECT_EQ(e.FirstResId(), qvGfxMsg::kDisplayNoWindow);
  }
}

}  // namespace
