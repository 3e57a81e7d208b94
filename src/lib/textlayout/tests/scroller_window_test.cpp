// The text scroller on a headless window: carets scrolled into view move the window's
// pixels and repaint what they uncover, and the window then shows exactly what a fresh
// paint of the scrolled view shows (ImageMagick's compare counts the differing pixels).
#include <gtest/gtest.h>

#include "lib/graphics/driver.h"
#include "lib/textlayout/tests/draw_fixture.h"
#include "lib/textlayout/tests/scroll_fixture.h"

namespace {

// A window whose paint message paints through its environment; the handler erases each
// area to white and draws the display into it through the scroller's paint bracket.
class ScrolledWindow : public qvGfxHandler {
 public:
  ScrolledWindow(int width, int height) : handle_(qvCreateWindow(width, height, 32, &ScrolledWindow::PaintMessage, this)) {
    env_ = std::make_unique<qvGfxMsEnv>(handle_, 0);
    env_->EventHandler(this);
  }
  ScrolledWindow(const ScrolledWindow&) = delete;
  ScrolledWindow& operator=(const ScrolledWindow&) = delete;
  ~ScrolledWindow() {
    env_.reset();
    qvDestroyWindow(handle_);
  }
  qvGfxMsEnv& Env() { return *env_; }

  void Paint(qvGfxEnv* env, const qvRect& area) override {
    long l = 0, t = 0, r = 0, b = 0;
    env->DriverAttach()->DevRect(area, &l, &t, &r, &b);
    env->DriverDetach();
    const RECT rect{static_cast<LONG>(l), static_cast<LONG>(t), static_cast<LONG>(r), static_cast<LONG>(b)};
    const HBRUSH white = CreateSolidBrush(0xFFFFFF);
    FillRect(env_->DeviceContext(), &rect, white);
    DeleteObject(white);
    if (display) display->GfxDraw(*env, area, nullptr);
  }
  // The whole window painted again.
  void Repaint() {
    InvalidateRect(handle_, nullptr, 1);
    UpdateWindow(handle_);
  }
  void Write(const std::string& path) const {
    int w = 0, h = 0;
    std::vector<uint32_t> p(1);
    RECT r{};
    GetClientRect(handle_, &r);
    w = r.right, h = r.bottom;
    p.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    GetBitmapBits(qvWindowSurface(handle_), static_cast<LONG>(p.size() * 4), p.data());
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << w << ' ' << h << "\n255\n";
    for (uint32_t v : p) {
      const char rgb[3] = {static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
      out.write(rgb, 3);
    }
  }

  qvTextDisplay* display = nullptr;

 private:
  static void PaintMessage(HWND, void* data) { static_cast<ScrolledWindow*>(data)->env_->WindowPaint(); }

  HWND handle_;
  std::unique_ptr<qvGfxMsEnv> env_;
};

// Ten lines, the first much wider than the 1.5 x 1 inch view: a caret at the first line's
// end scrolls right, one at the start of line 8 (left of the view and below it) scrolls
// back left and down, one at the first line's end again right and up. After each scroll the
// window differs from before and equals its own fresh repaint.
TEST(ScrollerWindow, CaretsScrolledIntoViewLeaveWhatAFreshPaintShows) {
  SansFont sans;
  ImageDir dir;
  ScrolledWindow window(144, 96);
  TestTextScroller scroller;
  scroller.ScrollerStyle(qvGfxScrollingObj::ScrollBoth);
  scroller.ScrollBorder(1);
  scroller.Extent(qvRect(In(0), In(0), In(1.5), In(1)));
  scroller.AddEnv(&window.Env());
  const std::u16string first = u"the first line is long enough to scroll sideways";
  auto text = std::make_unique<qvTextLabel>(qvTextStream(), &sans.mapper, &sans.pool);
  Fill(*text, first + u"$one$two$three$four$five$six$seven$eight$nine", PlainAttr(sans));
  window.display = text->CreateDisplay(&scroller, &window.Env());
  ASSERT_EQ(window.display->LineCount(), 10u);
  window.Repaint();
  window.Write(dir.Path("start.ppm"));
  std::filesystem::copy_file(dir.Path("start.ppm"), "/tmp/h66b_start.ppm", std::filesystem::copy_options::overwrite_existing);

  // The first line index at whose top a 1-inch view shows line 8's bottom.
  long showsEight = 0;
  while (window.display->Line(8)->Bottom() > window.display->Line(static_cast<unsigned>(showsEight))->Top() + In(1))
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
    const qvGfxScrollingEnv& state = *scroller.ScrollingEnv(&window.Env());
    EXPECT_EQ(state.HorzPosition(), cases[i].horizontal) << i;
    EXPECT_EQ(state.VertPosition(), cases[i].vertical) << i;
    const std::string scrolled = "scrolled" + std::to_string(i) + ".ppm";
    const std::string fresh = "fresh" + std::to_string(i) + ".ppm";
    window.Write(dir.Path(scrolled));
    EXPECT_GT(dir.Differing(before, scrolled), 0) << i;
    window.Repaint();
    window.Write(dir.Path(fresh));
    EXPECT_EQ(dir.Differing(scrolled, fresh), 0) << i;
    before = fresh;
    std::filesystem::copy_file(dir.Path(fresh), "/tmp/h66b_" + fresh, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(dir.Path(scrolled), "/tmp/h66b_" + scrolled, std::filesystem::copy_options::overwrite_existing);
  }
  scroller.RemoveEnv(&window.Env());
}

}  // namespace
