// The text layout's drawing: a full page of text (a 6.5 in grow block of rich text filling
// 9 in of a Letter page, selection included) drawn into a headless window of 2,550 by
// 3,300 pixels scaled to 300 dpi through qvGfxMsEnv: pages a second.
#include <benchmark/benchmark.h>

#include "lib/graphics/msenv.h"
#include "lib/textlayout/display.h"
#include "textlayout_fonts.h"

namespace {

using textbench::Fonts;

void BM_DrawPage300Dpi(benchmark::State& state) {
  Fonts f;
  if (!f.ok) return state.SkipWithError("fontTools did not read Liberation Sans");
  qvUnitSpan::DefaultUnits(qvUnitSpan::UnitInch);
  auto s = textbench::Document(f, 3000, textbench::In72(6 * 72000 + 36000));
  qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
  // Paragraphs while the text is shorter than 9 in.
  while (d->Extent()->Height().ValueAsUnit(qvUnitSpan::UnitInch) < 9 * 72000 - 20000) {
    qvTextPosn at(s.get(), s->Total(), qvTextPosnBase::PosnAdvance);
    const unsigned start = at.Index();
    at.Insert(qvString(textbench::Paragraph().c_str()));
    qvTextRange(s.get(), start, at.Index()).Attribute(f.plain, 0);
    at.Index(s->Total());
    at.InsertPara();
  }
  const HWND window = qvCreateWindow(2550, 3300, 32, nullptr, nullptr);
  {
    qvGfxMsEnv env(window, 0);
    const qvUnitSpan zero(qvUnitSpan::UnitInch, 0);
    env.Fit(300.0 / 96.0, qvCoordPair(zero, zero), 5, 0);
    const qvTextRange selection(s.get(), 200, 400);
    for (auto _ : state) d->GfxDraw(env, &selection);
    state.counters["pages/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["lines"] = d->LineCount();
    state.counters["characters"] = static_cast<double>(s->Total());
  }
  qvDestroyWindow(window);
}
BENCHMARK(BM_DrawPage300Dpi)->Unit(benchmark::kMillisecond);

}  // namespace
