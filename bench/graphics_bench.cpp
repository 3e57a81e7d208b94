// The graphic services without a device (libqvgraphic.so): the attribute pool's linear
// lookups at 50 and 500 distinct colours (adding a value already pooled, then releasing
// it), a scaleable font's proportional widths on the first lookup after generation and
// from its cache, 10,000 random invalid areas merged by an environment, span-to-pixel
// conversions through a driver at 300 dots per inch, and a pool of 1,000 colours and 200
// fonts written to its record and read back.
#include <benchmark/benchmark.h>

#include <random>

#include "lib/graphics/colour.h"
#include "lib/graphics/font.h"
#include "lib/graphics/pool.h"
#include "lib/graphics/typeface.h"
#include "lib/graphics/testing/record_stream.h"
#include "lib/graphics/testing/recording_driver.h"

namespace {

qvUnitSpan In3(int32_t v) { return qvUnitSpan(qvUnitSpan::UnitInch, v); }

void BM_GfxPoolAddExisting(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  qvGfxAttrPool pool;
  for (int i = 0; i < n; ++i) pool.AddAttr(qvGfxColour(i % 256, i / 256, 7, 255));
  const qvGfxColour last((n - 1) % 256, (n - 1) / 256, 7, 255);
  for (auto _ : state) {
    const qvGfxColour* c = pool.AddAttr(last);  // found at the end of the scan
    pool.RemoveAttr(*c);
    benchmark::DoNotOptimize(c);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GfxPoolAddExisting)->Arg(50)->Arg(500);

qvGfxTypeface WidthTypeface() {
  qvGfxTypeface t;
  t.Name(qvString(u"Sans"));
  t.Scaleable(1);
  t.Pitch(qvGfxTypeface::PitchVariable);
  t.Height(In3(10000));
  t.Width(In3(5000));
  for (uint16_t ch = 0; ch < 256; ++ch) t.CharWidth(ch, In3(3000 + ch * 7));
  return t;
}

void BM_GfxCharWidthFirst(benchmark::State& state) {
  const qvGfxTypeface t = WidthTypeface();
  qvGfxFont font(qvGfxDevInfo(), &t, In3(12000));
  for (auto _ : state) {
    font.Generate(qvGfxDevInfo(), &t, In3(12000));  // drops the cache
    for (uint16_t ch = 32; ch < 128; ++ch) benchmark::DoNotOptimize(font.CharWidth(ch).Value());
  }
  state.SetItemsProcessed(state.iterations() * 96);
}
BENCHMARK(BM_GfxCharWidthFirst);

void BM_GfxCharWidthCached(benchmark::State& state) {
  const qvGfxTypeface t = WidthTypeface();
  const qvGfxFont font(qvGfxDevInfo(), &t, In3(12000));
  for (uint16_t ch = 32; ch < 128; ++ch) static_cast<void>(font.CharWidth(ch));
  for (auto _ : state)
    for (uint16_t ch = 32; ch < 128; ++ch) benchmark::DoNotOptimize(font.CharWidth(ch).Value());
  state.SetItemsProcessed(state.iterations() * 96);
}
BENCHMARK(BM_GfxCharWidthCached);

void BM_GfxInvalidateAreas(benchmark::State& state) {
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  qvGfxRecordingDriver driver(1000, 1000, 100);
  std::mt19937 random(60);
  std::uniform_int_distribution<int32_t> at(0, 700000), size(720, 36000);
  std::vector<qvRect> rects;
  for (int i = 0; i < 10000; ++i) {
    const int32_t x = at(random), y = at(random);
    rects.push_back({In3(x), In3(y), In3(x + size(random)), In3(y + size(random))});
  }
  for (auto _ : state) {
    qvGfxRecordingEnv env(&driver);
    for (const qvRect& r : rects) env.InvalidateArea(r, 1);
    benchmark::DoNotOptimize(env.InvalidAreaCount());
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_GfxInvalidateAreas)->Unit(benchmark::kMillisecond);

void BM_GfxDevConversions(benchmark::State& state) {
  qvGfxRecordingDriver driver(2550, 3300, 300);
  int32_t v = 0;
  for (auto _ : state) {
    v = (v + 4711) % 720000;
    benchmark::DoNotOptimize(driver.DevX(In3(v)));
    benchmark::DoNotOptimize(driver.UnitX(v / 240).Value());
  }
  state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_GfxDevConversions);

void BM_GfxPoolRecord(benchmark::State& state) {
  qvGfxAttrPool pool;
  for (int i = 0; i < 1000; ++i) pool.AddAttr(qvGfxColour(i % 256, i / 256, 3, 255));
  qvGfxTypeface faces[4];
  for (int f = 0; f < 4; ++f) {
    faces[f] = WidthTypeface();
    faces[f].Weight(100 * (f + 1));
  }
  for (int i = 0; i < 200; ++i) pool.AddAttr(qvGfxFont(pool.DevInfo(), &faces[i % 4], In3(6000 + 60 * i)));
  for (auto _ : state) {
    GfxRecordStream s;
    pool.Serialize(&s.s, 0);
    s.Rewind();
    qvGfxAttrPool back;
    back.Deserialize(&s.s);
    benchmark::DoNotOptimize(back.Fonts().Count());
  }
}
BENCHMARK(BM_GfxPoolRecord)->Unit(benchmark::kMillisecond);

}  // namespace
