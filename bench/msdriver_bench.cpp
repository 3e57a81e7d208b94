// The GDI driver (qvGfxMsDriver) on an A4 page raster at 300 dpi: one-pixel and 3-pixel
// lines, filled rectangles, hatched rectangles and ellipses a second, and characters a
// second drawn as 1 MB of text in 10-point Arial (10,000 lines of 100 characters).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "lib/graphics/msdriver.h"

namespace {

using D = qvGfxDriver;

// One pixel at 300 dpi in unit code 3.
constexpr int32_t kPx = 240;
qvUnitSpan Px(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v * kPx); }
qvCoordPair PxPt(int32_t x, int32_t y) { return {Px(x), Px(y)}; }
qvRect PxRect(int32_t l, int32_t t, int32_t r, int32_t b) { return {Px(l), Px(t), Px(r), Px(b)}; }
qvGfxColour Rgb(long r, long g, long b) { return qvGfxColour(r, g, b, 255); }

// An A4 page raster at 300 dpi (2,480 x 3,508 pixels) and a driver drawing on it.
struct Page {
  HDC dc;
  std::unique_ptr<qvGfxMsDriver> driver;
  Page() : dc(qvCreateRasterDC(300, 9)) {
    qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
    driver = std::make_unique<qvGfxMsDriver>(dc, dc);
    driver->Attach(0);
  }
  ~Page() {
    driver->Detach(0);
    driver.reset();
    DeleteDC(dc);
  }
};

void BM_MsDriverLines(benchmark::State& state) {
  Page page;
  const qvGfxLineAttr line(Px(static_cast<int32_t>(state.range(0))), qvGfxAttr::StyleSolid, 100, Rgb(0, 0, 0),
                           Rgb(255, 255, 255));
  page.driver->LineAttr(&line);
  int64_t n = 0;
  for (auto _ : state) {
    // Horizontal, vertical and diagonal lines of about 1,000 pixels across the page.
    const int32_t i = static_cast<int32_t>(n % 3000);
    switch (n % 3) {
      case 0: page.driver->AbsLine(PxPt(100, 200 + i), PxPt(1100, 200 + i), D::DrawNormal); break;
      case 1: page.driver->AbsLine(PxPt(200 + i % 2000, 100), PxPt(200 + i % 2000, 1100), D::DrawNormal); break;
      default: page.driver->AbsLine(PxPt(100, 200 + i % 2000), PxPt(900, 800 + i % 2000), D::DrawNormal); break;
    }
    ++n;
  }
  state.counters["lines/s"] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MsDriverLines)->Arg(1)->Arg(3)->ArgName("width_px");

// A shape drawn in each iteration into one of 300 boxes of 200 x 100 pixels over the page;
// shapes a second as the counter.
template <class Shape>
void InBoxes(benchmark::State& state, const char* counter, Shape shape) {
  int64_t n = 0;
  for (auto _ : state) {
    const int32_t x = static_cast<int32_t>(n % 10) * 220 + 20, y = static_cast<int32_t>(n / 10 % 30) * 110 + 20;
    shape(PxRect(x, y, x + 200, y + 100));
    ++n;
  }
  state.counters[counter] = benchmark::Counter(static_cast<double>(n), benchmark::Counter::kIsRate);
}

// Rectangles of 200 x 100 pixels, outlined, filled solid (0) or cross-hatched (1).
void BM_MsDriverRectangles(benchmark::State& state) {
  Page page;
  const qvGfxFillAttr fill(state.range(0) == 0 ? qvGfxAttr::StyleSolid : qvGfxAttr::StyleHatchCross, 100,
                           Rgb(200, 200, 200), Rgb(255, 255, 255));
  page.driver->FillAttr(&fill);
  InBoxes(state, "rects/s", [&page](const qvRect& r) { page.driver->AbsRect(r, D::DrawNormal); });
}
BENCHMARK(BM_MsDriverRectangles)->Arg(0)->Arg(1)->ArgName("hatched");

// Ellipses in 200 x 100-pixel boxes, solid filled.
void BM_MsDriverEllipses(benchmark::State& state) {
  Page page;
  const qvGfxFillAttr fill(qvGfxAttr::StyleSolid, 100, Rgb(200, 200, 200), Rgb(255, 255, 255));
  page.driver->FillAttr(&fill);
  InBoxes(state, "ellipses/s", [&page](const qvRect& r) { page.driver->AbsEllipse(r, D::DrawNormal); });
}
BENCHMARK(BM_MsDriverEllipses);

// 1 MB of text: 10,000 lines of 100 characters, 80 lines a page height apart.
void BM_MsDriverText(benchmark::State& state) {
  Page page;
  qvGfxTypeface arial;
  arial.Name(qvString("Arial"));
  arial.Family(qvGfxTypeface::FamilySwiss);
  arial.Pitch(qvGfxTypeface::PitchVariable);
  arial.Weight(400);
  const qvGfxFont font(page.driver->DevInfo(), &arial, qvUnitSpan(qvUnitSpan::UnitInch, 10000));
  page.driver->Font(&font);
  std::u16string line;
  for (int i = 0; line.size() < 100; ++i) line += u"Item " + std::u16string(1, static_cast<char16_t>(u'0' + i % 10)) + u" qty 12 ";
  line.resize(100);
  const qvString text(line.c_str());
  constexpr int kLines = 10000;
  for (auto _ : state) {
    for (int i = 0; i < kLines; ++i) {
      page.driver->AbsPosition(PxPt(100, 100 + (i % 80) * 42));
      page.driver->AbsText(text, D::DrawNormal);
    }
  }
  state.counters["chars/s"] =
      benchmark::Counter(static_cast<double>(kLines) * 100 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_MsDriverText)->Unit(benchmark::kMillisecond);

}  // namespace
