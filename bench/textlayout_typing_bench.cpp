// The text layout's typing: 1,000 characters (words of six letters and a space) typed at
// the end of a 5,000-character paragraph in a 6.5 in grow block, each keystroke formatted
// as it comes: the cost of a keystroke, and how many were absorbed in place (the line
// kept) and how many reformatted their line (a new line made from there), with the mean
// time of each kind.
#include <benchmark/benchmark.h>

#include <chrono>

#include "lib/textlayout/display.h"
#include "textlayout_fonts.h"

namespace {

using textbench::Fonts;

void BM_TypeAtParagraphEnd(benchmark::State& state) {
  Fonts f;
  if (!f.ok) return state.SkipWithError("fontTools did not read Liberation Sans");
  long absorbed = 0, reformatted = 0;
  double absorbedUs = 0, reformattedUs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto s = std::make_unique<qvTextGrow>(qvTextStream(), &f.mapper, &f.pool);
    s->Width(textbench::In72(6 * 72000 + 36000));
    std::u16string text;
    while (text.size() < 5000) text += u"lorem ipsum dolor sit amet ";
    qvTextPosn at(s.get(), qvTextPosnBase::PosnAdvance);
    at.Insert(qvString(text.c_str()));
    qvTextRange(s.get(), 0, 0xFFFFFFFF).Attribute(f.plain, 0);
    qvTextDisplay* d = s->CreateDisplay(static_cast<qvGfxConnect*>(nullptr));
    at.Index(s->Total());
    state.ResumeTiming();
    for (int i = 0; i < 1000; ++i) {
      const qvTextDispLine* last = d->Line(d->LineCount() - 1);
      const unsigned lines = d->LineCount();
      const auto begin = std::chrono::steady_clock::now();
      at.Insert(static_cast<char16_t>(i % 7 == 6 ? u' ' : u'a' + i % 26));
      const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - begin).count();
      if (d->LineCount() == lines && d->Line(lines - 1) == last) ++absorbed, absorbedUs += us;
      else ++reformatted, reformattedUs += us;
    }
  }
  const double n = 1000.0 * static_cast<double>(state.iterations());
  state.counters["keystrokes/s"] = benchmark::Counter(n, benchmark::Counter::kIsRate);
  state.counters["us/keystroke"] = benchmark::Counter(n, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["absorbed"] = static_cast<double>(absorbed) / static_cast<double>(state.iterations());
  state.counters["reformatted"] = static_cast<double>(reformatted) / static_cast<double>(state.iterations());
  if (absorbed) state.counters["us/absorbed"] = absorbedUs / static_cast<double>(absorbed);
  if (reformatted) state.counters["us/reformatted"] = reformattedUs / static_cast<double>(reformatted);
}
BENCHMARK(BM_TypeAtParagraphEnd)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
